#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/GameLayout.h"

namespace overseer {

// One of the game's own tables of an area, kept by the atlas byte for byte as
// the game holds it: a remembered area is drawn by laying these bytes back
// into a blank snapshot and running the program's own maze drawing.
struct AreaTable {
    std::string_view name;  // its name in the atlas file
    int offset;             // where the game keeps it
    int size;               // how many bytes
};

// Everything the maze view draws of an area, except the explored map (the
// atlas keeps the union of every visit in its place) and the clipboards the
// party carries (the party's, not the area's).
inline constexpr std::array<AreaTable, 17> kAreaTables{{
    {"mazeMap", layout::kMazeMap, layout::kMazeCells},
    {"levelBlocks", layout::kLevelBlocks, layout::kLevelBlocksAcross* layout::kLevelBlocksDown},
    {"levelOffsets", layout::kLevelOffsetsX, 2 * 2 * layout::kLevelCount},
    {"liftStops", layout::kLiftStops, layout::kLiftStopCount* layout::kLiftStopSize},
    {"doors", layout::kDoorTable, layout::kDoorCount* layout::kDoorSize},
    {"barriers", layout::kBarrierTable, layout::kBarrierCount* layout::kBarrierSize},
    {"terminals", layout::kTerminalTable, layout::kTerminalCount* layout::kTerminalSize},
    {"switchDoors", layout::kSwitchDoorTable, layout::kSwitchDoorCount* layout::kSwitchDoorSize},
    {"posts", layout::kPostTable, layout::kPostCount* layout::kPostSize},
    {"wallMarks", layout::kWallMarkTable, layout::kWallMarkCount* layout::kWallMarkSize},
    {"codePanels", layout::kCodePanelTable, layout::kCodePanelCount* layout::kCodePanelSize},
    {"piles", layout::kPileList, layout::kPileListSize},
    {"carriers", layout::kCarrierList, layout::kCarrierListSize},
    {"baseMode", layout::kBaseMode, 2},
    // Where the party last stood and faced, so that a picture shows it there.
    {"partyX", layout::kPartyX, 2},
    {"partyY", layout::kPartyY, 2},
    {"partyFacing", layout::kPartyFacing, 1},
}};

// Where each table starts in a record's byte block (the tables one after the
// other, in the order above), and the block's size.
constexpr std::array<int, kAreaTables.size() + 1> areaTableStarts() {
    std::array<int, kAreaTables.size() + 1> starts{};
    for (std::size_t i = 0; i < kAreaTables.size(); ++i) starts[i + 1] = starts[i] + kAreaTables[i].size;
    return starts;
}
inline constexpr auto kAreaTableStarts = areaTableStarts();
inline constexpr int kAreaTableBytes = kAreaTableStarts.back();

}  // namespace overseer
