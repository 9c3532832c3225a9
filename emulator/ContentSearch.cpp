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
  const std::uint64_t highest = access.highestAddress();
  std::uint64_t address = 0;
  while (address < highest && budget > 0) {
    const auto region = access.region(process, address);
    if (!region) break;
    if (region->base > address || region->size > UINT64_MAX - region->base) break;
    const std::uint64_t next = region->base + region->size;
    if (next <= address) break;  // a walk must advance
    if (region->readable && region->privateMemory && region->size >= smallest &&
        region->size <= ContentSearch::kLargestRegion) {
      if (!window) window = std::make_unique<std::uint8_t[]>(ContentSearch::kWindow);
      RegionReader reader(access, process, *region);
      // Stretches that start at multiples of the window size, so an aligned
      // anchor never straddles two of them.
      for (std::uint64_t from = region->base; from < next && budget > 0;) {
        const std::uint64_t toBoundary = ContentSearch::kWindow - from % ContentSearch::kWindow;
        const std::uint64_t stretchEnd = next - from > toBoundary ? from + toBoundary : next;
        const std::size_t length = static_cast<std::size_t>(std::min(stretchEnd - from, budget));
        budget -= length;
        const std::size_t copied = access.read(process, from, window.get(), length);
        if (auto block = scanWindow(reader, from, window.get(), std::min(copied, length), anchors)) return block;
        from = stretchEnd;
      }
    }
    address = next;
  }
  return std::nullopt;
}
