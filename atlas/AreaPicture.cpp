/*
 * Draws a remembered area by rebuilding the game memory it came from and handing that to the maze
 * view. The constructor wires one view, game state and window together, and each draw() reuses
 * them. The order inside draw() matters: the snapshot is filled and attached first, then detected,
 * then the view is rebuilt and drawn. As the calls share this state, two draws on one painter must
 * not overlap.
 */
#include "atlas/AreaPicture.h"

#include <algorithm>
#include <cstring>

#include "draw/DrawingContextClipper.h"
#include "game/GameLayout.h"
#include "game/GameState.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/RefreshInterface.h"

namespace overseer {

namespace {

using namespace layout;

// A window that only holds what is drawn into it: no screen, no timer.
class PictureWindow : public WindowInterface {
public:
    void invalidate(int32_t, int32_t, int32_t, int32_t) override {}
    void startTimer(int32_t) override {}
    void stopTimer() override {}
};

// Nothing to read: the snapshot is already laid out.
class NoRefresh : public RefreshInterface {
public:
    explicit NoRefresh(GameState& state) : game(state) {}
    bool refresh() override { return game.detectGame(); }

private:
    GameState& game;
};

// Stores the high byte first: 0x0123 becomes 01 23. Higher bits are dropped.
void put16(std::vector<std::uint8_t>& ram, int offset, int value) {
    ram[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value >> 8);
    ram[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

// Holds the snapshot as well, because the game state is given a bare pointer into it.
struct AreaPainter::Views {
    explicit Views(const std::string& pictureDirectory) : maze(pictureDirectory), refresher(game) {}
    GuiMaze maze;
    GameState game;
    PictureWindow window;
    NoRefresh refresher;
    std::vector<std::uint8_t> ram;
};

AreaPainter::AreaPainter(const std::string& pictureDirectory) : views_(std::make_unique<Views>(pictureDirectory)) {
    views_->maze.init(&views_->window, &views_->game, &views_->refresher);
}

// Defined here, where Views is complete, as unique_ptr needs that to delete it.
AreaPainter::~AreaPainter() = default;

std::vector<std::uint8_t> AreaPainter::snapshotOf(const AreaRecord& area, bool party) {
    std::vector<std::uint8_t> ram(kSnapshotSize, 0);
    std::memcpy(ram.data() + kGameMarker, kGameMarkerText, kGameMarkerLength);
    for (std::size_t i = 0; i < kAreaTables.size(); ++i)
        std::memcpy(ram.data() + kAreaTables[i].offset, area.table(i), static_cast<std::size_t>(kAreaTables[i].size));
    // Turns the record's row bits into one byte per cell, row after row.
    for (int y = 0; y < kMazeHeight; ++y)
        for (int x = 0; x < kMazeWidth; ++x)
            if (area.isExplored(x, y)) ram[static_cast<std::size_t>(kExploredMap + y * kMazeWidth + x)] = kExploredBit;
    put16(ram, kMission, area.key.mission);
    put16(ram, kPlanet, area.key.planet);
    // Comes after the tables are copied, since they bring the party's position with them.
    if (!party) {
        // Off the map: the maze view draws no party there.
        put16(ram, kPartyX, 0xFFFF);
        put16(ram, kPartyY, 0xFFFF);
    }
    return ram;
}

std::vector<std::uint32_t> AreaPainter::draw(const AreaRecord& area, const AreaPictureOptions& options) {
    Views& v = *views_;
    v.ram = snapshotOf(area, options.party);
    // Needed on every call: the assignment above gives ram a new buffer.
    v.game.attach(v.ram.data());
    v.refresher.refresh();
    v.maze.cacheLocationKind();
    if (v.maze.getShowFullMaze() != options.fullMaze) v.maze.setShowFullMaze(options.fullMaze);
    v.maze.rebuild();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0);
    DrawingContextClipper context(kWidth, kHeight, pixels.data());
    v.maze.draw(context);
    return pixels;
}

}  // namespace overseer
