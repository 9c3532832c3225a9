/*
 * Maps a cell's code to icon numbers through fixed tables: one base icon, chosen by separate
 * indoor and outdoor rules, and for some codes a second icon as an overlay, with -1 meaning none.
 * The functions keep no state and mask the code themselves.
 */
#include "views/maze/MazeIcons.h"

#include "game/CellCodes.h"

namespace overseer::maze_icons {

namespace {

// Base icons of indoor cells, by code, eight a row.
constexpr int kIndoorBase[128] = {
    0,  0,  0,  0,  0,  0,  0,  0,   // 0..7
    0,  0,  0,  0,  0,  0,  0,  0,   // 8..15
    0,  0,  0,  0,  0,  0,  0,  0,   // 16..23
    11, 12, 4,  5,  7,  8,  2,  2,   // 24..31
    1,  1,  15, 15, 1,  1,  3,  3,   // 32..39
    13, 13, 17, 1,  31, 1,  6,  1,   // 40..47
    26, 28, 30, 27, 29, 29, 20, 20,  // 48..55
    1,  1,  1,  1,  18, 19, 14, 14,  // 56..63
    32, 23, 37, 35, 38, 32, 32, 32,  // 64..71
    32, 23, 37, 35, 38, 32, 32, 32,  // 72..79
    32, 23, 37, 35, 38, 32, 32, 32,  // 80..87
    32, 23, 37, 35, 38, 32, 32, 32,  // 88..95
    50, 50, 1,  1,  1,  1,  1,  1,   // 96..103
    1,  1,  1,  1,  1,  1,  1,  1,   // 104..111
    1,  1,  1,  1,  1,  1,  1,  1,   // 112..119
    1,  1,  1,  1,  1,  1,  1,  1,   // 120..127
};

// Overlays of codes 64..79 by code & 7 (entry 1 is never used).
constexpr int kOverlay[8] = {33, -1, 39, 36, 39, 33, 33, 33};

}  // namespace

int indoorBase(int code) { return kIndoorBase[code & cells::kCodeMask]; }

int outdoorBase(int code) {
    code &= cells::kCodeMask;
    // Codes 64..97 look the same indoors and outdoors, so they share the indoor table: 97 gives
    // 50, while 98 falls through to the default 1.
    if (code >= 64 && code < 98) return indoorBase(code);
    switch (code) {
        case 0:
            return 0;
        case 30:
            return 2;
        case cells::kPost:
            return 6;
        default:
            return 1;
    }
}

int overlay(int code) {
    code &= cells::kCodeMask;
    // Codes 80..95 repeat the base icons of 64..79 but get no overlay: 74 has base 37 and overlay
    // 39 (74 & 7 = 2), 90 only base 37.
    if (code < 64 || code > 79 || (code & 7) == 1) return -1;
    return kOverlay[code & 7];
}

}  // namespace overseer::maze_icons
