#include "emulator/SteemHeapLayout.h"

#include <algorithm>

#include "emulator/AtariSystemVariables.h"

namespace overseer {

namespace {

constexpr std::uint32_t kKiB = 1024;

// 256 KiB, 512 KiB, 1, 2, 2.5, 4, 12 and 14 MiB.
constexpr std::array<std::uint32_t, 8> kOfferedSizes{
    256 * kKiB, 512 * kKiB, 1024 * kKiB, 2048 * kKiB, 2560 * kKiB, 4096 * kKiB, 12288 * kKiB, 14336 * kKiB};

}  // namespace

bool SteemHeapLayout::offeredSize(std::uint32_t size) {
    return std::find(kOfferedSizes.begin(), kOfferedSizes.end(), size) != kOfferedSizes.end();
}

std::array<std::uint8_t, 4> SteemHeapLayout::anchor() const {
    // Back to front, the Atari's big-endian memvalid reads little-endian.
    return {kMemvalid & 0xFF, kMemvalid >> 8 & 0xFF, kMemvalid >> 16 & 0xFF, kMemvalid >> 24};
}

std::uint64_t SteemHeapLayout::smallestBlock() const { return kGuardSize + kOfferedSizes.front(); }

std::optional<RamBlock> SteemHeapLayout::blockAt(RegionReader& reader, std::uint64_t anchorAddress) const {
    // Atari address a lies at (block end) - 1 - a, so the block ends this far
    // past the four bytes of memvalid.
    const std::uint64_t toEnd = kMemvalidAddress + 4;
    if (!reader.holds(anchorAddress, toEnd)) return std::nullopt;
    const std::uint64_t end = anchorAddress + toEnd;

    // The system variables, turned around into the Atari's order.
    std::array<std::uint8_t, kSystemVariables.length()> bytes{};
    if (!reader.read(end - kSystemVariables.end, bytes.data(), bytes.size())) return std::nullopt;
    std::reverse(bytes.begin(), bytes.end());
    const SystemVariables variables = SystemVariables::decode(bytes);
    if (!variables.valid() || !offeredSize(variables.phystop)) return std::nullopt;

    // The whole block, guard and RAM, must lie in the region, and the guard
    // must be there.
    const std::uint64_t blockSize = kGuardSize + variables.phystop;
    if (end - reader.base() < blockSize) return std::nullopt;
    const std::uint64_t start = end - blockSize;
    std::array<std::uint8_t, kGuardSize> guard{};
    if (!reader.read(start, guard.data(), guard.size())) return std::nullopt;
    if (!std::all_of(guard.begin(), guard.end(), [](std::uint8_t b) { return b == kGuardByte; })) {
        return std::nullopt;
    }
    RamBlock block;
    block.layout = name();
    block.address = start + kGuardSize;
    block.ramSize = variables.phystop;
    block.reversed = true;
    block.checkSystemVariables = true;
    block.guardSize = kGuardSize;
    return block;
}

const SteemHeapLayout& steemHeapLayout() {
    static const SteemHeapLayout layout;
    return layout;
}

}  // namespace overseer
