#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "emulator/RamSnapshot.h"

namespace overseer {

// Where an emulator keeps the Atari RAM in its own memory, as a layout found
// it: the address of the RAM image, how much RAM the Atari has, and which way
// round the bytes lie.
struct RamBlock {
    // The layout that found it (as its family reports it), for the player and
    // for bug reports.
    std::string_view layout;
    // Where the RAM image begins in the emulator's address space.
    std::uint64_t address = 0;
    // The Atari's RAM size in bytes; the image is this long.
    std::uint32_t ramSize = 0;
    // Back to front (Atari address a at address + ramSize - 1 - a), or in the
    // Atari's own order (Atari address a at address + a).
    bool reversed = false;
    // The layout found it by the Atari's system variables, which the link then
    // checks on every tick.
    bool checkSystemVariables = false;
    // Bytes of guardByte that lie just before the image (a guard), which the
    // link checks with the system variables: an allocator that frees the block
    // writes over them.
    std::uint32_t guardSize = 0;
    std::uint8_t guardByte = 0;
    // A byte outside the image that the layout found the block by (STEem's
    // region marker), which the link checks on every tick: memory that the
    // system maps later where a freed region was does not carry it.
    std::optional<std::uint64_t> markAddress;
    std::uint8_t markByte = 0;

    // The emulator address of the lowest byte of the Atari range
    // [start, start + length); the range must lie inside the RAM.
    constexpr std::uint64_t addressOf(std::uint32_t start, std::uint32_t length) const {
        return reversed ? address + ramSize - start - length : address + start;
    }
};

}  // namespace overseer
