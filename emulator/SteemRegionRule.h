#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "emulator/RamBlock.h"
#include "emulator/RamSnapshot.h"
#include "process/ProcessAccess.h"

namespace overseer {

// The classic STEem rule, tried before anything else: the process has a
// module named "Steem.exe" (the whole name, in any mix of case), and the RAM
// lies in a region of exactly kSteemRegionSize bytes whose first byte is
// kSteemRegionMarker, kSteemRamOffset bytes after the region's start, stored
// back to front: Atari byte a is at (RAM image start) + mirroredOffset(a). The
// demo emulator lays its classic memory out the same way.
inline constexpr std::uint64_t kSteemRegionSize = 0x101000;
inline constexpr std::uint8_t kSteemRegionMarker = 0xFC;
inline constexpr std::uint64_t kSteemRamOffset = 324;

constexpr std::uint64_t mirroredOffset(std::uint64_t atariAddress) { return kSnapshotSize - 1 - atariAddress; }

bool isSteemModule(std::string_view name);

// Walks the process's memory from the lowest address up for the first such
// region; nothing when there is none.
std::optional<RamBlock> findSteemRegion(ProcessAccess& access, ProcessHandle process);

}  // namespace overseer
