#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "emulator/EmulatorFamilies.h"
#include "emulator/RamBlock.h"
#include "emulator/RamSnapshot.h"
#include "process/ProcessAccess.h"

namespace overseer {

// STEem, every build: the RAM is one block allocated as 320 bytes of 0xFF (a
// guard: addresses just past the end of the RAM read as 0xFF) followed by the
// RAM back to front, so Atari address 0 is the block's last byte. Where the
// block lands (behind which heap header, in which region) depends on the
// build's heap, so nothing is assumed about its surroundings. The RAM size is
// one of those the emulator offers. Processes: Steem.exe, SteemBeta.exe (the
// release builds), steem (Linux), any name a player gives that keeps the start.
inline constexpr std::uint64_t kSteemGuardSize = 320;
inline constexpr std::uint8_t kSteemGuardByte = 0xFF;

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

const EmulatorFamily& steemFamily();

}  // namespace overseer
