#pragma once

// The input of the tick and state fuzzers, shared with the seed maker: a
// header of the user's choices, then bytes laid over the game's variables of a
// scenario-built RAM image from their first address on (a short input covers
// only the start; the rest keeps the scenario's bytes).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/GameLayout.h"

namespace overseer::fuzz {

// Every variable the program reads lies in this range; the "RATT-DOS" marker
// lies before it, so the game always counts as running.
inline constexpr int kVariablesBegin = layout::kVariablesStart;
inline constexpr int kVariablesEnd = layout::kVariablesEnd;
inline constexpr std::size_t kVariablesSize = kVariablesEnd - kVariablesBegin;

// Header bytes.
inline constexpr std::size_t kPlace = 0;    // low two bits: 0 station, 1 outdoor, 2 and 3 indoor
inline constexpr std::size_t kTargetX = 1;  // clicked cell; 255 for none
inline constexpr std::size_t kTargetY = 2;
inline constexpr std::size_t kOptions = 3;  // bit flags below
inline constexpr std::size_t kCursorX = 4;  // cell under the pointer (row 32 is the strip below the map)
inline constexpr std::size_t kCursorY = 5;
inline constexpr std::size_t kBand = 6;  // state fuzzer: the first map row and table entry asked about
inline constexpr std::size_t kHeaderSize = 8;

inline constexpr std::uint8_t kShowFullMaze = 1;
inline constexpr std::uint8_t kUnveilAllClipboards = 2;
inline constexpr std::uint8_t kIncludeClipboards = 4;
inline constexpr std::uint8_t kFullPath = 8;
inline constexpr std::uint8_t kPressAtCursor = 16;  // a button pressed at the cursor cell too

// Lays an input over ram, a copy of base (the scenario's image) that the last
// input may have written to: the variables go back to base's bytes, the
// input's bytes after the header are laid over them, then the kind of place
// is forced to the header's, whatever the bytes say. False (ram untouched)
// when the input is shorter than its header.
inline bool layInput(std::vector<std::uint8_t>& ram, const std::vector<std::uint8_t>& base, const std::uint8_t* data,
                     std::size_t size) {
    if (size < kHeaderSize) return false;
    std::copy(base.begin() + kVariablesBegin, base.begin() + kVariablesEnd, ram.begin() + kVariablesBegin);
    std::copy_n(
        base.begin() + layout::kStationMarker, layout::kStationMarkerLength, ram.begin() + layout::kStationMarker);
    const std::size_t count = std::min(size - kHeaderSize, kVariablesSize);
    if (count > 0) std::memcpy(ram.data() + kVariablesBegin, data + kHeaderSize, count);

    std::uint8_t& topLeftBlock = ram[layout::kLevelBlocks];
    switch (data[kPlace] & 3) {
        case 0:
            std::memcpy(ram.data() + layout::kStationMarker, layout::kStationMarkerText, layout::kStationMarkerLength);
            break;
        case 1:
            topLeftBlock = 0;
            break;
        default:
            if (topLeftBlock == 0) topLeftBlock = 1;
            break;
    }
    return true;
}

}  // namespace overseer::fuzz
