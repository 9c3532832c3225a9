#pragma once

// A third emulator family that only the tests know: the RAM in the Atari's
// byte order behind a 64-byte header of the emulator's own, in a process of a
// name of its own. It is one descriptor; including this header adds it to the
// families the link asks, after the program's own.

#include <cstdint>
#include <string_view>

#include "emulator/EmulatorFamilies.h"

namespace overseer::demo {

inline constexpr std::uint64_t kThirdHeader = 64;

inline const EmulatorFamily& thirdFamily() {
    static constexpr std::string_view kNames[] = {"ovs-third"};
    // 640 KiB is no size Hatari has: a block of it is this family's alone.
    static constexpr std::uint32_t kRamSizes[] = {0xA0000, 0x100000};
    static const EmulatorFamily family{
        .name = "third",
        .reportedName = "third",
        .namePrefixes = kNames,
        .hostPrefixes = {},
        .order = ByteOrder::Atari,
        .front = {kThirdHeader, std::nullopt},
        .ramSizes = kRamSizes,
        .blockSizes = {},
        .anchorAlignment = 8,
        .classicRule = nullptr,
        .tickChecksGuard = false,
    };
    return family;
}

inline const bool kThirdFamilyAdded = (addEmulatorFamily(thirdFamily()), true);

}  // namespace overseer::demo
