/*
 * Turns an address where memvalid was met into a RamBlock: it steps back to Atari address 0,
 * decodes the system variables and tests them, and gives nullopt at the first check that fails.
 */
#include "emulator/HatariLayout.h"

#include <algorithm>

#include "emulator/AtariSystemVariables.h"

namespace overseer {

std::array<std::uint8_t, 4> HatariLayout::anchor() const {
    return {kMemvalid >> 24, kMemvalid >> 16 & 0xFF, kMemvalid >> 8 & 0xFF, kMemvalid & 0xFF};
}

std::optional<RamBlock> HatariLayout::blockAt(RegionReader& reader, std::uint64_t anchorAddress) const {
    // Atari address a lies at (block start) + a.
    if (anchorAddress < reader.base() || anchorAddress - reader.base() < kMemvalidAddress) return std::nullopt;
    // Cannot wrap or fall before the region, since the anchor lies at least kMemvalidAddress past
    // its base.
    const std::uint64_t start = anchorAddress - kMemvalidAddress;

    std::array<std::uint8_t, kSystemVariables.length()> bytes{};
    if (!reader.read(anchorAddress, bytes.data(), bytes.size())) return std::nullopt;
    const SystemVariables variables = SystemVariables::decode(bytes);
    if (!variables.valid()) return std::nullopt;
    const std::uint32_t size = variables.phystop;
    // With 256 KiB steps, 0x280000 (2.5 MiB) passes, while 0x90000 leaves 0x10000 over and is
    // refused.
    if (size < kSmallestRam || size > kLargestRam || size % kRamStep != 0) return std::nullopt;
    if (!reader.holds(start, size)) return std::nullopt;

    RamBlock block;
    block.layout = name();
    block.address = start;
    block.ramSize = size;
    block.reversed = false;
    block.checkSystemVariables = true;
    return block;
}

const HatariLayout& hatariLayout() {
    static const HatariLayout layout;
    return layout;
}

}  // namespace overseer
