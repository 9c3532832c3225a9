#pragma once

#include <cstdint>

#include "emulator/EmulatorFamilies.h"

namespace overseer {

// Hatari: the RAM in the Atari's own byte order from the start of a block
// that the C library allocates, so 16-byte aligned, anywhere in a region (the
// system merges neighbouring mappings, and after a cold reset the block lies
// inside the heap); Hatari up to 2.3 keeps it at the start of a 16 MiB array
// of the program's own zero-initialised data instead, which never moves.
// phystop is the RAM size, 512 KiB to 14 MiB in steps of 256 KiB. Hatari's
// screen buffers copy the Atari memory the screen shows, system variables
// and all, so a block counts only when all three magic numbers stand and the
// whole RAM fits in the region. Processes: hatari, hatari.exe.
inline constexpr std::uint32_t kHatariSmallestRam = 0x80000;
inline constexpr std::uint32_t kHatariLargestRam = 0xE00000;
inline constexpr std::uint32_t kHatariRamStep = 0x40000;
// The block Hatari allocates for 512 KiB to 4 MiB of RAM, and the array that
// Hatari up to 2.3 keeps in its own data instead.
inline constexpr std::uint64_t kHatariHeapBlockSize = 0x40E040;
inline constexpr std::uint64_t kHatariStaticArraySize = 16 * 1024 * 1024;

const EmulatorFamily& hatariFamily();

}  // namespace overseer
