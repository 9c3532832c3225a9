#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/AtariSystemVariables.h"

// A boot ROM for Hatari, made here because no operating system ROM may be
// shipped or downloaded. It does what the Atari's own ROM does before anything
// else runs: it sets the memory controller for the RAM size (without that
// Hatari translates addresses as the hardware would, and the system variables
// land elsewhere), puts the screen out of the way at 0x0F8000, and writes the
// system variables by which a RAM block is recognised (memvalid, memval2,
// memval3, phystop). Then it counts at 0x1000 forever, so that anyone can see
// the machine runs, and advances _frclock with it as the operating system's
// vertical blank handler does (only faster): a running machine's block changes.
namespace overseer::hatari {

inline constexpr std::size_t kRomSize = 256 * 1024;
// Where the counter runs, and how wide it is.
inline constexpr std::uint32_t kCounterAddress = 0x1000;
inline constexpr std::uint32_t kCounterSize = 4;

// The RAM sizes the ROM can set up, in bytes: 512 KiB, 1, 2 and 4 MiB.
bool isBootableRamSize(std::uint32_t ramSize);
// The 256 KiB ROM image for that RAM size; throws std::invalid_argument for a
// size it cannot set up.
std::vector<std::uint8_t> bootRom(std::uint32_t ramSize);
// Hatari's --memsize argument for that RAM size ("0" is 512 KiB, otherwise
// MiB).
std::string memsizeArgument(std::uint32_t ramSize);

}  // namespace overseer::hatari
