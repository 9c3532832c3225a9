/*
 * Builds the single record that describes Hatari: the RAM sizes are worked out at compile time and
 * go, with the two block sizes, into a record that is made on the first call and shared by later
 * ones.
 */
#include "emulator/families/HatariFamily.h"

#include <array>

namespace overseer {

namespace {

constexpr std::string_view kNames[] = {"hatari"};

// The + 1 counts both ends: (0xE00000 - 0x80000) / 0x40000 is 54 steps, hence 55 sizes.
constexpr std::size_t kRamSizeCount = (kHatariLargestRam - kHatariSmallestRam) / kHatariRamStep + 1;

constexpr std::array<std::uint32_t, kRamSizeCount> ramSizes() {
    std::array<std::uint32_t, kRamSizeCount> sizes{};
    for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = kHatariSmallestRam + kHatariRamStep * i;
    return sizes;
}

constexpr std::array<std::uint32_t, kRamSizeCount> kRamSizes = ramSizes();
constexpr std::uint64_t kBlockSizes[] = {kHatariHeapBlockSize, kHatariStaticArraySize};

}  // namespace

const EmulatorFamily& hatariFamily() {
    static const EmulatorFamily family{
        .name = "hatari",
        .reportedName = "hatari",
        .namePrefixes = kNames,
        .hostPrefixes = {},
        .order = ByteOrder::Atari,
        .front = {},
        .ramSizes = kRamSizes,
        .blockSizes = kBlockSizes,
        .anchorAlignment = 16,
        .classicRule = nullptr,
        .tickChecksGuard = false,
    };
    return family;
}

}  // namespace overseer
