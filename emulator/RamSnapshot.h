#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace overseer {

// The size of the program's copy of the Atari RAM: its first 1 MiB, which
// holds everything the game keeps, whatever the machine's RAM size (a 512 KiB
// Atari fills the first half, a 4 MiB one is read only this far).
inline constexpr std::size_t kSnapshotSize = 0x100000;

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

    std::span<std::uint8_t, kSnapshotSize> bytes() {
        return std::span<std::uint8_t, kSnapshotSize>(bytes_.get(), kSnapshotSize);
    }
    std::span<const std::uint8_t, kSnapshotSize> bytes() const {
        return std::span<const std::uint8_t, kSnapshotSize>(bytes_.get(), kSnapshotSize);
    }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
};

// A range of Atari addresses: start included, end not.
struct RamChunk {
    std::uint32_t start;
    std::uint32_t end;
    constexpr std::uint32_t length() const { return end - start; }
};

// What the refresh copies on every tick instead of the whole RAM, in this
// order: three small ranges, 16,416 bytes in all, one read each.
inline constexpr std::array<RamChunk, 3> refreshChunks{{
    {0x270, 0x280},      // the game's signature "RATT-DOS" at 626
    {0x1B400, 0x1F400},  // the game's variables that the game state decodes
    {0x306F8, 0x30708},  // the text "STATION" at 198,398
}};

}  // namespace overseer
