#pragma once

#include "game/GameLayout.h"

// The two windows' fixed sizes and the periods of their timers: the views,
// the application, the live view, the tests and the benchmarks all take them
// from here.
namespace overseer::view {

// On screen a cell is a square of kCellSize pixels: cell (x, y) covers pixels
// 16x..16x + 15 and 16y..16y + 15 of the main window.
inline constexpr int kCellSize = 16;
inline constexpr int kMapColumns = layout::kMazeWidth;
inline constexpr int kMapRows = layout::kMazeHeight;
inline constexpr int kMapWidth = kMapColumns * kCellSize;  // 1024
inline constexpr int kMapHeight = kMapRows * kCellSize;    // 512
// The control strip below the map.
inline constexpr int kPanelHeight = 16;

// The main window's client area: the map and the control strip.
inline constexpr int kMainWidth = kMapWidth;                   // 1024
inline constexpr int kMainHeight = kMapHeight + kPanelHeight;  // 528
// The monitor window's client area.
inline constexpr int kMonitorWidth = 120;
inline constexpr int kMonitorHeight = 90;

// The main window's timer drives the refresh of the snapshot and the rebuild
// of the map; the monitor's only reads what the last main tick left.
inline constexpr int kMazeTickPeriodMs = 500;
inline constexpr int kMonitorTickPeriodMs = 125;

}  // namespace overseer::view
