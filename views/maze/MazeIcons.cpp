#include "views/maze/MazeIcons.h"

namespace overseer::maze_icons {

namespace {

// Codes 24 to 63, eight a row.
constexpr int kIndoorMiddle[40] = {
    11, 12, 4, 5, 7, 8, 2, 2,       // 24..31
    1, 1, 15, 15, 1, 1, 3, 3,       // 32..39
    13, 13, 17, 1, 31, 1, 6, 1,     // 40..47
    26, 28, 30, 27, 29, 29, 20, 20, // 48..55
    1, 1, 1, 1, 18, 19, 14, 14,     // 56..63
};

// Codes 64..95 by code & 7: the same for each of the four rows of eight.
constexpr int kUpperBase[8] = {32, 23, 37, 35, 38, 32, 32, 32};

// Overlays of codes 64..79 by code & 7 (entry 1 is never used).
constexpr int kOverlay[8] = {33, -1, 39, 36, 39, 33, 33, 33};

} // namespace

int indoorBase(int code)
{
    code &= 0x7F;
    if (code < 24)
        return 0;
    if (code < 64)
        return kIndoorMiddle[code - 24];
    if (code < 96)
        return kUpperBase[code & 7];
    if (code < 98)
        return 50;
    return 1;
}

int outdoorBase(int code)
{
    code &= 0x7F;
    if (code >= 64 && code < 98)
        return indoorBase(code);
    switch (code) {
    case 0: return 0;
    case 30: return 2;
    case 46: return 6;
    default: return 1;
    }
}

int overlay(int code)
{
    code &= 0x7F;
    if (code < 64 || code > 79 || (code & 7) == 1)
        return -1;
    return kOverlay[code & 7];
}

} // namespace overseer::maze_icons
