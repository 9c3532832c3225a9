#pragma once

#include <cstdint>

#include "emulator/RamSnapshot.h"

// How the STEem emulator keeps the emulated Atari RAM in its own memory. The
// link finds the RAM by these properties alone; the demo emulator lays its
// memory out the same way.
//
// The RAM lies in a memory region of exactly kSteemRegionSize bytes whose first
// byte is kSteemRegionMarker, kSteemRamOffset bytes after the region's start,
// stored back to front: Atari byte a is at (RAM image start) + mirroredOffset(a).
inline constexpr std::uint64_t kSteemRegionSize = 0x101000;
inline constexpr std::uint8_t kSteemRegionMarker = 0xFC;
inline constexpr std::uint64_t kSteemRamOffset = 324;

constexpr std::uint64_t mirroredOffset(std::uint64_t atariAddress) {
  return kAtariRamSize - 1 - atariAddress;
}
