#include "emulator/ContentSearch.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "emulator/RegionReader.h"

namespace {

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
  const std::uint64_t rest = value % alignment;
  return rest == 0 ? value : value + (alignment - rest);
}

struct Anchor {
  const EmulatorLayout* layout;
  std::uint32_t word;  // the four bytes as this machine loads them
  std::uint64_t alignment;
};

// The first block around a match in this stretch of a region, at the lowest
// address.
std::optional<RamBlock> scanWindow(RegionReader& reader, std::uint64_t from, const std::uint8_t* bytes,
                                   std::size_t count, std::span<const Anchor> anchors) {
  if (count < 4) return std::nullopt;
  // Every anchor sits at a multiple of 4 at least.
  for (std::uint64_t at = alignUp(from, 4); at - from <= count - 4; at += 4) {
    std::uint32_t word;
    std::memcpy(&word, bytes + (at - from), 4);
    for (const Anchor& anchor : anchors) {
      if (word != anchor.word || at % anchor.alignment != 0) continue;
      if (auto block = anchor.layout->blockAt(reader, at)) return block;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<RamBlock> searchByContent(ProcessAccess& access, ProcessHandle process,
                                        std::span<const EmulatorLayout* const> layouts) {
  if (layouts.empty()) return std::nullopt;
  std::vector<Anchor> anchors;
  std::uint64_t smallest = UINT64_MAX;
  for (const EmulatorLayout* layout : layouts) {
    const auto bytes = layout->anchor();
    std::uint32_t word;
    std::memcpy(&word, bytes.data(), 4);
    anchors.push_back({layout, word, std::max<std::uint64_t>(layout->anchorAlignment(), 4)});
    smallest = std::min(smallest, layout->smallestBlock());
  }

  std::unique_ptr<std::uint8_t[]> window;
  std::uint64_t budget = ContentSearch::kSearchBudget;
  // Reads the stretch of neighbouring private readable regions from base up
  // to end; the first block in it, if any.
  const auto scan = [&](std::uint64_t base, std::uint64_t end) -> std::optional<RamBlock> {
    if (end - base < smallest || end - base > ContentSearch::kLargestRegion) return std::nullopt;
    if (!window) window = std::make_unique<std::uint8_t[]>(ContentSearch::kWindow);
    MemoryRegion stretch;
    stretch.base = base;
    stretch.size = end - base;
    RegionReader reader(access, process, stretch);
    // Pieces that start at multiples of the window size, so an aligned anchor
    // never straddles two of them.
    for (std::uint64_t from = base; from < end && budget > 0;) {
      const std::uint64_t toBoundary = ContentSearch::kWindow - from % ContentSearch::kWindow;
      const std::uint64_t pieceEnd = end - from > toBoundary ? from + toBoundary : end;
      const std::size_t length = static_cast<std::size_t>(std::min(pieceEnd - from, budget));
      budget -= length;
      const std::size_t copied = access.read(process, from, window.get(), length);
      if (auto block = scanWindow(reader, from, window.get(), std::min(copied, length), anchors)) return block;
      from = pieceEnd;
    }
    return std::nullopt;
  };

  // The system may list one allocation as several neighbouring regions (a
  // heap grown after a fork, a part whose advice differs): they are searched
  // as one stretch.
  std::uint64_t stretchBase = 0;
  std::uint64_t stretchEnd = 0;  // equal to stretchBase: no stretch open
  const std::uint64_t highest = access.highestAddress();
  std::uint64_t address = 0;
  while (address < highest && budget > 0) {
    const auto region = access.region(process, address);
    if (!region) break;
    if (region->base > address || region->size > UINT64_MAX - region->base) break;
    const std::uint64_t next = region->base + region->size;
    if (next <= address) break;  // a walk must advance
    const bool searchable = region->readable && region->privateMemory;
    if (searchable && stretchEnd != stretchBase && stretchEnd == region->base) {
      stretchEnd = next;
    } else {
      if (stretchEnd != stretchBase) {
        if (auto block = scan(stretchBase, stretchEnd)) return block;
      }
      stretchBase = searchable ? region->base : 0;
      stretchEnd = searchable ? next : 0;
    }
    address = next;
  }
  if (stretchEnd != stretchBase && budget > 0) return scan(stretchBase, stretchEnd);
  return std::nullopt;
}
