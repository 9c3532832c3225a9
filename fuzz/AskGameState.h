#pragma once

// Every question the views can ask of the game state, for the fuzzers: the
// map's cells, the party's cells, every table entry with the cells it names
// (anything up to 255 from the game's tables) and both item walks. A walk
// that does not end aborts, as does anything that reads outside the snapshot.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/Scenarios.h"
#include "fuzz/TickInput.h"
#include "game/GameLayout.h"
#include "game/GameState.h"
#include "game/LevelSpan.h"

namespace overseer::fuzz {

// Attaches game to the first scenario's RAM with the input laid over it (see
// TickInput.h); the image is kept from one input to the next. False when the
// input is shorter than its header.
inline bool attachInput(GameState& game, const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> base = scenarios().front().build();
    static std::vector<std::uint8_t> ram = base;
    if (!layInput(ram, base, data, size)) return false;
    game.attach(ram.data());
    if (!game.detectGame()) std::abort();  // the marker is outside the laid-over range
    return true;
}

// Results go here so that no call is optimised away.
inline volatile std::uint64_t sink = 0;
inline void keep(long long value) { sink = sink + static_cast<std::uint64_t>(value); }

// What the maze view asks of every cell of the map.
inline void askMapCell(const GameState& game, int x, int y) {
    keep(game.getCell(x, y));
    keep(game.isUnexplored(x, y));
    keep(game.isSolidCell(x, y));
    keep(game.isCellUnmarked(x, y));
    keep(game.getLevel(x, y));
    int ax = x, ay = y;
    game.findAccessCell(ax, ay);
    int fx = x, fy = y;
    game.stepFacing(fx, fy);
    LevelSpan connector{};
    game.measureConnector(connector, x, y);
    keep(ax + ay + fx + fy + connector.x + connector.y + connector.count);
}

// Everything that can be asked of a cell, for cells taken from the game's
// tables (anything up to 255) and for the party's; the lift shaft through it
// only where asked, as measuring one walks every lift stop.
inline void askCell(const GameState& game, int x, int y, bool measureShaft = false) {
    askMapCell(game, x, y);
    int ux = x, uy = y;
    game.stepUpLevel(ux, uy);
    int dx = x, dy = y;
    game.stepDownLevel(dx, dy);
    int lx = x, ly = y;
    game.snapToLiftCell(lx, ly);
    LevelSpan shaft{};
    if (measureShaft) game.measureLiftShaft(shaft, x, y);
    keep(ux + uy + dx + dy + lx + ly + shaft.x + shaft.y + shaft.count);
}

// A walk longer than its area has bytes has looped: each record moves on by
// at least one byte.
[[noreturn]] inline void walkDidNotEnd() { std::abort(); }

// Which part of the map and of the game's tables the cell questions cover:
// map rows first to first + rows - 1 and table entries first to
// first + entries - 1, both wrapping round. Everything by default.
struct Band {
    int first = 0;
    int rows = layout::kMazeHeight;
    int entries = 1 << 30;
};

// Calls ask(i) for the entries of a table of count entries that the band
// covers.
template <typename Ask>
void forBand(const Band& band, int count, Ask ask) {
    if (count <= 0) return;
    const int n = band.entries < count ? band.entries : count;
    for (int k = 0; k < n; ++k) ask((band.first + k) % count);
}

// Asks everything: the game's values, the party's cells, both item walks, and
// every table entry's questions, the cells it names and the items its
// clipboards are, for the entries and map rows in the band.
inline void askEverything(const GameState& game, const Band& band = Band{}) {
    keep(game.getLocationKind());
    keep(game.getMission());
    keep(game.getPlanet());
    keep(game.getScore());
    keep(game.getPartyFacing());
    keep(game.getBaseMode());
    int px = 0, py = 0;
    game.getPartyPosition(px, py);
    int fx = 0, fy = 0;
    game.getCellInFront(fx, fy);
    askCell(game, px, py, true);
    askCell(game, fx, fy, true);

    const int rows = band.rows < layout::kMazeHeight ? band.rows : layout::kMazeHeight;
    for (int row = 0; row < rows; ++row)
        for (int x = 0; x < layout::kMazeWidth; ++x) askMapCell(game, x, (band.first + row) % layout::kMazeHeight);

    std::vector<LevelSpan> shafts;
    game.collectLiftShafts(shafts);
    forBand(band, static_cast<int>(shafts.size()), [&](int i) { askCell(game, shafts[i].x, shafts[i].y, true); });

    forBand(band, game.getDoorCount(), [&](int i) {
        keep(game.isDoorValid(i) + game.getDoorKeyId(i) + game.isDoorOpen(i) + game.getDoorKeyMode(i));
        int lx = 0, ly = 0, dx = 0, dy = 0;
        game.getDoor(i, lx, ly, dx, dy);
        askCell(game, lx, ly);
        askCell(game, dx, dy);
        int ix = 0, iy = 0;
        game.findItem(ix, iy, layout::kClipboardKind92 + (i & 1), game.getDoorKeyId(i), (i & 2) != 0);
        keep(ix + iy);

        keep(game.isBarrierValid(i));
        int bx = 0, by = 0, cx = 0, cy = 0;
        game.getBarrier(i, bx, by, cx, cy);
        askCell(game, bx, by);
        askCell(game, cx, cy);
    });
    forBand(band, game.getSwitchDoorCount(), [&](int i) {
        keep(game.isSwitchDoorValid(i) + game.hasNoTrap(i));
        int tx = 0, ty = 0, dx = 0, dy = 0, sx = 0, sy = 0;
        game.getSwitchDoorTrap(i, tx, ty);
        game.getSwitchDoorCell(i, dx, dy);
        game.getSwitchDoorSwitch(i, sx, sy);
        askCell(game, tx, ty);
        askCell(game, dx, dy);
        askCell(game, sx, sy);
    });
    forBand(band, game.getPanelCount(), [&](int i) {
        keep(game.isTerminalValid(i) + game.isCodePanelValid(i) + game.getCodePanelCode(i));
        int gx = 0, gy = 0, tx = 0, ty = 0, cx = 0, cy = 0;
        game.getTerminal(i, gx, gy, tx, ty);
        game.getCodePanel(i, cx, cy);
        askCell(game, gx, gy);
        askCell(game, tx, ty);
        askCell(game, cx, cy);
        std::string name;
        game.getPlanetName(name, i);
        keep(static_cast<long long>(name.size()));
        int ix = 0, iy = 0;
        game.findItem(ix, iy, layout::kTerminalClipboardKind, i, true);
        keep(ix + iy);
    });
    forBand(band, game.getPostCount(), [&](int i) {
        keep(game.isPostValid(i));
        int x = 0, y = 0;
        game.getPost(i, x, y);
        askCell(game, x, y);
    });
    forBand(band, game.getWallMarkCount(), [&](int i) {
        keep(game.isWallMarkValid(i) + game.isWallMarkKind0(i) + game.isWallMarkKind1(i));
        int x = 0, y = 0;
        game.getWallMark(i, x, y);
        askCell(game, x, y);
    });

    int steps = 0;
    for (int pos = game.firstRecord(); game.isPileValid(pos); game.nextPile(pos)) {
        if (++steps > layout::kPileListSize) walkDidNotEnd();
        int x = 0, y = 0;
        game.getPilePosition(pos, x, y);
        keep(x + y + game.isPileInFixture(pos));
    }
    steps = 0;
    for (int pos = game.firstRecord(); game.isCarrierValid(pos); game.nextCarrier(pos)) {
        if (++steps > layout::kCarrierListSize) walkDidNotEnd();
        int x = 0, y = 0;
        game.getCarrierPosition(pos, x, y);
        keep(x + y);
    }
}

}  // namespace overseer::fuzz
