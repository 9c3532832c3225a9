#pragma once

#include <cstddef>
#include <cstdint>

// Where the game Captive keeps its variables in the Atari's RAM. Every offset
// is an Atari address, which is also the offset into the snapshot. Multi-byte
// values are big-endian. These constants are the only place the numbers
// appear; the game model reads through them and the scenario builder writes
// through them.
namespace overseer::layout {

// The program's copy of the Atari RAM is its first 1 MiB, which holds
// everything the game keeps, whatever the machine's RAM size (a 512 KiB Atari
// fills the first half, a 4 MiB one is read only this far).
inline constexpr std::size_t kSnapshotSize = 0x100000;

// Markers.
inline constexpr int kGameMarker = 626;  // "RATT-DOS" while the game runs
inline constexpr char kGameMarkerText[] = "RATT-DOS";
inline constexpr int kGameMarkerLength = 8;
inline constexpr int kStationMarker = 198398;  // "STATION" while on the station
inline constexpr char kStationMarkerText[] = "STATION";
inline constexpr int kStationMarkerLength = 7;

// Party.
inline constexpr int kPartyX = 112104;       // u16
inline constexpr int kPartyY = 112106;       // u16
inline constexpr int kPartyFacing = 112109;  // u8, 0 north, 1 west, 2 south, 3 east

// Scalars.
inline constexpr int kBaseMode = 125488;  // s16
inline constexpr int kMission = 126854;   // u16, counted from 0
inline constexpr int kPlanet = 126872;    // s16
inline constexpr int kScore = 127064;     // u32

// The maze.
inline constexpr int kMazeWidth = 64;
inline constexpr int kMazeHeight = 32;
inline constexpr int kMazeCells = kMazeWidth * kMazeHeight;
inline constexpr int kMazeMap = 121320;      // one byte a cell, row-major
inline constexpr int kExploredMap = 123400;  // bit 7 set = explored
inline constexpr int kExploredBit = 0x80;

// Levels: the grid is cut into 4 x 4 blocks of 16 columns by 8 rows.
inline constexpr int kLevelBlocks = 121284;  // 16 bytes, level 1..4 or 0
inline constexpr int kLevelBlockWidth = 16;
inline constexpr int kLevelBlockHeight = 8;
inline constexpr int kLevelBlocksAcross = 4;
inline constexpr int kLevelBlocksDown = 4;
inline constexpr int kLevelCount = 4;
// Upward displacement of level L (1..4): x at kLevelOffsetsX + 2 (L - 1),
// y at kLevelOffsetsY + 2 (L - 1), both s16.
inline constexpr int kLevelOffsetsX = 121300;
inline constexpr int kLevelOffsetsY = 121308;

// Lift stops: (x, y) pairs; an x or y of 64 or more is a gap.
inline constexpr int kLiftStops = 114440;
inline constexpr int kLiftStopCount = 25;
inline constexpr int kLiftStopSize = 2;
inline constexpr int kLiftGapLimit = 64;

// Fixture tables.
inline constexpr int kDoorTable = 120706;
inline constexpr int kDoorCount = 32;
inline constexpr int kDoorSize = 10;
inline constexpr int kBarrierTable = 121026;
inline constexpr int kBarrierCount = 32;
inline constexpr int kBarrierSize = 4;
inline constexpr int kTerminalTable = 121154;
inline constexpr int kTerminalCount = 8;
inline constexpr int kTerminalSize = 4;
inline constexpr int kSwitchDoorTable = 121186;
inline constexpr int kSwitchDoorCount = 16;
inline constexpr int kSwitchDoorSize = 6;
inline constexpr int kPostTable = 114000;
inline constexpr int kPostCount = 4;
inline constexpr int kPostSize = 2;
inline constexpr int kWallMarkTable = 114008;
inline constexpr int kWallMarkCount = 100;
inline constexpr int kWallMarkSize = 4;
inline constexpr int kCodePanelTable = 114408;
inline constexpr int kCodePanelCount = 8;
inline constexpr int kCodePanelSize = 4;
// A table entry whose x byte is below this is in use (doors, barriers,
// terminals, switch door cells).
inline constexpr int kInUseLimit = 64;

// Door flags word.
inline constexpr int kDoorOpenBit = 0x2000;
inline constexpr int kDoorKeyModeShift = 8;
inline constexpr int kDoorKeyModeMask = 3;

// Item record lists.
inline constexpr int kPileList = 114494;
inline constexpr int kPileListSize = 2048;
inline constexpr int kCarrierList = 116610;
inline constexpr int kCarrierListSize = 4096;
inline constexpr int kCarriedItems = 116542;  // 4-byte entries: -, kind, id (u16)
inline constexpr int kCarriedItemSize = 4;
inline constexpr int kRecordHeaderSize = 4;    // x, y, length (s16)
inline constexpr int kPileItemSize = 4;        // kind, id (u16), -
inline constexpr int kCarrierHoldsBit = 0x80;  // in record byte 4
inline constexpr std::uint32_t kListEnd = 0x88828881;

// Every variable in this file lies in this range (the markers apart), which
// the refresh copies on every tick; checked at the end of the file.
inline constexpr int kVariablesStart = 0x1B400;
inline constexpr int kVariablesEnd = 0x1F400;

// Item kinds the program looks for.
inline constexpr int kClipboardKind92 = 92;  // door key clipboard, key mode 2
inline constexpr int kClipboardKind93 = 93;  // door key clipboard, key mode 3
inline constexpr int kPostItemKind = 100;
inline constexpr int kTerminalClipboardKind = 101;

// Each variable, table and list above (the markers apart) as its first byte
// and its length, for the check that the refreshed range holds them all.
struct VariableSpan {
    int start;
    int length;
};
inline constexpr VariableSpan kVariableSpans[] = {
    {kPartyX, 2},
    {kPartyY, 2},
    {kPartyFacing, 1},
    {kBaseMode, 2},
    {kMission, 2},
    {kPlanet, 2},
    {kScore, 4},
    {kMazeMap, kMazeCells},
    {kExploredMap, kMazeCells},
    {kLevelBlocks, kLevelBlocksAcross* kLevelBlocksDown},
    {kLevelOffsetsX, 2 * kLevelCount},
    {kLevelOffsetsY, 2 * kLevelCount},
    {kLiftStops, kLiftStopCount* kLiftStopSize},
    {kDoorTable, kDoorCount* kDoorSize},
    {kBarrierTable, kBarrierCount* kBarrierSize},
    {kTerminalTable, kTerminalCount* kTerminalSize},
    {kSwitchDoorTable, kSwitchDoorCount* kSwitchDoorSize},
    {kPostTable, kPostCount* kPostSize},
    {kWallMarkTable, kWallMarkCount* kWallMarkSize},
    {kCodePanelTable, kCodePanelCount* kCodePanelSize},
    {kPileList, kPileListSize},
    {kCarrierList, kCarrierListSize},
    {kCarriedItems, 128 * kCarriedItemSize},  // indexed by seven bits
};

constexpr bool variablesInRange() {
    for (const VariableSpan& span : kVariableSpans) {
        if (span.start < kVariablesStart || span.start + span.length > kVariablesEnd) return false;
    }
    return true;
}
static_assert(variablesInRange(), "a game variable lies outside the range the refresh copies");

}  // namespace overseer::layout
