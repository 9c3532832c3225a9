#pragma once

#include "emulator/EmulatorLayout.h"

namespace overseer {

// STEem, every build: the RAM is one block allocated as 320 bytes of 0xFF (a
// guard: addresses just past the end of the RAM read as 0xFF) followed by the
// RAM back to front, so Atari address 0 is the block's last byte. Where the
// block lands (behind which heap header, in which region) depends on the
// build's heap, so nothing is assumed about its surroundings. The RAM size is
// one of those the emulator offers.

class SteemHeapLayout final : public EmulatorLayout {
public:
    static constexpr std::uint64_t kGuardSize = 320;
    static constexpr std::uint8_t kGuardByte = 0xFF;

    std::string_view name() const override { return "steem"; }
    std::array<std::uint8_t, 4> anchor() const override;
    std::uint64_t anchorAlignment() const override { return 4; }
    std::uint64_t smallestBlock() const override;
    std::optional<RamBlock> blockAt(RegionReader& reader, std::uint64_t anchorAddress) const override;

    // The RAM sizes STEem offers.
    static bool offeredSize(std::uint32_t size);
};

const SteemHeapLayout& steemHeapLayout();

}  // namespace overseer
