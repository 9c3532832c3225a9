#pragma once

#include "emulator/EmulatorLayout.h"

namespace overseer {

// Hatari: the RAM in the Atari's own byte order from the start of a block
// that the C library allocates, so 16-byte aligned, anywhere in a region (the
// system merges neighbouring mappings, and after a cold reset the block lies
// inside the heap). phystop is the RAM size, 512 KiB to 14 MiB. Hatari's
// screen buffers copy the Atari memory the screen shows, system variables
// and all, so a block counts only when all three magic numbers stand and the
// whole RAM fits in the region.

class HatariLayout final : public EmulatorLayout {
public:
    static constexpr std::uint32_t kSmallestRam = 0x80000;
    static constexpr std::uint32_t kLargestRam = 0xE00000;
    static constexpr std::uint32_t kRamStep = 0x40000;
    // The block Hatari allocates for 512 KiB to 4 MiB of RAM, and the array
    // that Hatari up to 2.3 keeps in its own data instead.
    static constexpr std::uint64_t kHeapBlockSize = 0x40E040;
    static constexpr std::uint64_t kStaticArraySize = 16 * 1024 * 1024;

    std::string_view name() const override { return "hatari"; }
    std::array<std::uint8_t, 4> anchor() const override;
    std::uint64_t anchorAlignment() const override { return 16; }
    std::uint64_t smallestBlock() const override { return kSmallestRam; }
    std::optional<RamBlock> blockAt(RegionReader& reader, std::uint64_t anchorAddress) const override;
};

const HatariLayout& hatariLayout();

}  // namespace overseer
