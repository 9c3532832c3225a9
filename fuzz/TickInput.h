#pragma once

// The tick fuzzer's input, shared with the seed maker: a header of the user's
// choices, then bytes laid over the game's variables of a scenario-built RAM
// image from their first address on (a short input covers only the start; the
// rest keeps the scenario's bytes).

#include <cstddef>
#include <cstdint>

namespace overseer::fuzz {

// Every variable the program reads lies in this range; the "RATT-DOS" marker
// lies before it, so the game always counts as running.
inline constexpr int kVariablesBegin = 0x1B400;
inline constexpr int kVariablesEnd = 0x1F400;
inline constexpr std::size_t kVariablesSize = kVariablesEnd - kVariablesBegin;

// Header bytes.
inline constexpr std::size_t kPlace = 0;      // low two bits: 0 station, 1 outdoor, 2 and 3 indoor
inline constexpr std::size_t kTargetX = 1;    // clicked cell; 255 for none
inline constexpr std::size_t kTargetY = 2;
inline constexpr std::size_t kOptions = 3;    // bit flags below
inline constexpr std::size_t kCursorX = 4;    // cell under the pointer (row 32 is the strip below the map)
inline constexpr std::size_t kCursorY = 5;
inline constexpr std::size_t kHeaderSize = 8;

inline constexpr std::uint8_t kShowFullMaze = 1;
inline constexpr std::uint8_t kUnveilAllClipboards = 2;
inline constexpr std::uint8_t kIncludeClipboards = 4;
inline constexpr std::uint8_t kFullPath = 8;
inline constexpr std::uint8_t kPressAtCursor = 16;   // a button pressed at the cursor cell too

}  // namespace overseer::fuzz
