#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/GameLayout.h"

namespace overseer {

// The size of the program's copy of the Atari RAM (the game's layout says
// why it is 1 MiB).
using layout::kSnapshotSize;

// The program's own copy of the Atari RAM, in the Atari's byte order:
// the byte at offset i is the byte at Atari address i, so multi-byte values
// are big-endian and text reads forward, exactly as the game sees it. It is
// sized once, filled with zeros, and never resized: its first byte keeps its
// address for the whole run, and the game state holds a pointer to it.
class RamSnapshot {
public:
    RamSnapshot() : bytes_(std::make_unique<std::uint8_t[]>(kSnapshotSize)) {}

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    static constexpr std::size_t size() { return kSnapshotSize; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
};

// A range of Atari addresses: start included, end not.
struct RamChunk {
    std::uint32_t start;
    std::uint32_t end;
    constexpr std::uint32_t length() const { return end - start; }
};

// The range of `length` bytes from `start`, widened to whole 8-byte units.
constexpr RamChunk alignedChunk(int start, int length) {
    return RamChunk{static_cast<std::uint32_t>(start) & ~7u, (static_cast<std::uint32_t>(start + length) + 7u) & ~7u};
}

// What the refresh copies on every tick instead of the whole RAM, in this
// order: three small ranges, 16,416 bytes in all, one read each.
inline constexpr std::array<RamChunk, 3> refreshChunks{{
    alignedChunk(layout::kGameMarker, layout::kGameMarkerLength),        // 0x270..0x280
    RamChunk{layout::kVariablesStart, layout::kVariablesEnd},            // 0x1B400..0x1F400
    alignedChunk(layout::kStationMarker, layout::kStationMarkerLength),  // 0x306F8..0x30708
}};
static_assert(refreshChunks[0].length() + refreshChunks[1].length() + refreshChunks[2].length() == 16416);

}  // namespace overseer
