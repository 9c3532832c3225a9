#include "emulator/ContentSearch.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "emulator/RegionReader.h"

namespace overseer {

namespace {

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    const std::uint64_t rest = value % alignment;
    return rest == 0 ? value : value + (alignment - rest);
}

struct Anchor {
    const EmulatorFamily* family;
    std::uint32_t word;  // the four bytes as this machine loads them
    std::uint64_t alignment;
};

// Four words side by side, compared at once (the compiler's vector
// extension: SSE2 on x86-64, plain words elsewhere).
using Lanes = std::uint32_t __attribute__((vector_size(16)));

// Whether any of the 16 words at p is one of the two words.
bool anyOf16(const std::uint8_t* p, Lanes a, Lanes b) {
    Lanes found = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        Lanes words;
        std::memcpy(&words, p + 16 * i, sizeof words);
        found |= reinterpret_cast<Lanes>(words == a) | reinterpret_cast<Lanes>(words == b);
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Adds the blocks around the matches in this stretch of a region, lowest
// address first, while there is room for them.
void scanWindow(RegionReader& reader, std::uint64_t from, const std::uint8_t* bytes, std::size_t count,
                std::span<const Anchor> anchors, std::vector<RamBlock>& found) {
    if (count < 4) return;
    // Every anchor sits at a multiple of 4 at least.
    const std::uint64_t first = alignUp(from, 4);
    if (first - from > count - 4) return;
    // Families that store memvalid alike share a word.
    const std::uint32_t wordA = anchors[0].word;
    std::uint32_t wordB = wordA;
    bool onlyTwo = true;
    for (const Anchor& anchor : anchors) {
        if (anchor.word == wordA || anchor.word == wordB) continue;
        if (wordB == wordA) {
            wordB = anchor.word;
        } else {
            onlyTwo = false;
        }
    }
    const Lanes a = {wordA, wordA, wordA, wordA};
    const Lanes b = {wordB, wordB, wordB, wordB};
    // Offsets, never pointers, walk the window: a pointer may not even be
    // formed past the window's end.
    for (std::size_t i = static_cast<std::size_t>(first - from); count - i >= 4;) {
        // 64 bytes at a time are passed over when neither word is in them.
        if (onlyTwo && count - i >= 64 && !anyOf16(bytes + i, a, b)) {
            i += 64;
            continue;
        }
        const std::size_t stop = std::min(i + 64, count - 3);
        for (; i < stop; i += 4) {
            std::uint32_t word;
            std::memcpy(&word, bytes + i, 4);
            const std::uint64_t at = from + i;
            for (const Anchor& anchor : anchors) {
                if (word != anchor.word || at % anchor.alignment != 0) continue;
                if (found.size() >= ContentSearch::kMostBlocks) return;
                if (auto block = anchor.family->blockAt(reader, at)) {
                    found.push_back(*block);
                    break;
                }
            }
        }
    }
}

}  // namespace

SearchResult searchByContent(ProcessAccess& access, ProcessHandle process,
                             std::span<const EmulatorFamily* const> families, std::uint64_t& budget,
                             SearchCursor from) {
    if (families.empty()) return {};
    std::vector<Anchor> anchors;
    std::uint64_t smallest = UINT64_MAX;
    for (const EmulatorFamily* family : families) {
        const auto bytes = family->anchor();
        std::uint32_t word;
        std::memcpy(&word, bytes.data(), 4);
        anchors.push_back({family, word, std::max<std::uint64_t>(family->anchorAlignment, 4)});
        smallest = std::min(smallest, family->smallestBlock());
    }

    std::unique_ptr<std::uint8_t[]> window;
    std::uint64_t skipTo = from.next;  // bytes of the first stretch read before
    std::optional<SearchCursor> stopped;
    std::vector<std::uint64_t> starts;  // where each region of the open stretch begins
    SearchResult result;
    // Reads the stretch of neighbouring private readable regions from base up
    // to end while the budget lasts, adding the blocks in it.
    const auto scan = [&](std::uint64_t base, std::uint64_t end) {
        const std::uint64_t start = std::max(base, std::min(skipTo, end));
        skipTo = 0;
        if (end - base < smallest || end - base > ContentSearch::kLargestRegion) return;
        if (!window) window = std::make_unique<std::uint8_t[]>(ContentSearch::kWindow);
        MemoryRegion stretch;
        stretch.base = base;
        stretch.size = end - base;
        RegionReader reader(access, process, stretch);
        // Pieces that start at multiples of the window size, so an aligned anchor
        // never straddles two of them.
        for (std::uint64_t at = start; at < end;) {
            if (budget == 0) {
                stopped = SearchCursor{base, at};
                return;
            }
            const std::uint64_t toBoundary = ContentSearch::kWindow - at % ContentSearch::kWindow;
            const std::uint64_t pieceEnd = end - at > toBoundary ? at + toBoundary : end;
            const std::size_t length = static_cast<std::size_t>(std::min(pieceEnd - at, budget));
            budget -= length;
            const std::size_t copied = std::min(access.read(process, at, window.get(), length), length);
            scanWindow(reader, at, window.get(), copied, anchors, result.blocks);
            // A piece read only in part ends in a region that cannot be read there:
            // a later region of the stretch that begins inside the piece is read
            // from its own start.
            const auto later = std::upper_bound(starts.begin(), starts.end(), at + copied);
            at = copied < length && later != starts.end() && *later < at + length ? *later : at + length;
        }
    };

    // The system may list one allocation as several neighbouring regions (a
    // heap grown after a fork, a part whose advice differs): they are searched
    // as one stretch.
    std::uint64_t stretchBase = 0;
    std::uint64_t stretchEnd = 0;  // equal to stretchBase: no stretch open
    const std::uint64_t highest = access.highestAddress();
    std::uint64_t address = from.stretch;
    while (address < highest) {
        if (budget == 0) {
            const std::uint64_t resume = stretchEnd != stretchBase ? stretchBase : address;
            result.resume = SearchCursor{resume, std::max(resume, skipTo)};
            return result;
        }
        const auto region = access.region(process, address);
        if (!region) break;
        if (region->base > address || region->size > UINT64_MAX - region->base) break;
        const std::uint64_t next = region->base + region->size;
        if (next <= address) break;  // a walk must advance
        const bool searchable = region->readable && region->privateMemory;
        if (searchable && stretchEnd != stretchBase && stretchEnd == region->base) {
            stretchEnd = next;
            starts.push_back(region->base);
        } else {
            if (stretchEnd != stretchBase) {
                scan(stretchBase, stretchEnd);
                if (stopped) {
                    result.resume = stopped;
                    return result;
                }
            }
            stretchBase = searchable ? region->base : 0;
            stretchEnd = searchable ? next : 0;
            starts.assign(1, stretchBase);
        }
        address = next;
    }
    if (stretchEnd != stretchBase) {
        scan(stretchBase, stretchEnd);
        result.resume = stopped;
    }
    return result;
}

}  // namespace overseer
