/*
 * Turns the game's maze codes and fixture tables into the map that the route search reads. Cells
 * are first rated into scratch_ by their codes. Indoors, stairs and lift shafts then become links,
 * and doors, switch doors, barriers and terminals become targets, which may free cells that their
 * codes had blocked. For that reason copyScratch runs last, once the ratings are final. Outdoors
 * the codes alone decide. Without a game state, both builds stop after clearing the map.
 */
#include "route/RouteMapBuilder.h"

#include <vector>

#include "game/CellCodes.h"
#include "game/GameState.h"

namespace overseer {

namespace {

// From this base mode on, the game's doors, barriers, switch doors and
// terminals are out of play.
constexpr int kFixturesOffBaseMode = 2;
// Door key modes with this bit want a clipboard; the low bit picks its kind.
constexpr int kKeyModeClipboardBit = 2;
// Modes 0 and 1 want no clipboard; mode 2 gives kClipboardKind92 + 0 and mode 3 gives
// kClipboardKind92 + 1.
constexpr int kKeyModeKindBit = 1;

constexpr int kNeighbourDx[4] = {0, 1, 0, -1};
constexpr int kNeighbourDy[4] = {1, 0, -1, 0};

}  // namespace

// The last write wins, which lets addTargets free a cell that its code had blocked.
void RouteMapBuilder::setScratch(int x, int y, std::uint8_t value) {
    // Cells from the game's tables may lie off the grid: they have no place here.
    if (isInMaze(x, y)) {
        scratch_[static_cast<std::size_t>(y * RouteMap::kWidth + x)] = value;
    }
}

// Writes blocked cells and skips free ones, so it counts on both builds having cleared the map
// first.
void RouteMapBuilder::copyScratch(RouteMap& map) const {
    for (int y = 0; y < RouteMap::kHeight; ++y) {
        for (int x = 0; x < RouteMap::kWidth; ++x) {
            if (scratch_[static_cast<std::size_t>(y * RouteMap::kWidth + x)] != 0) {
                map.setBlocked(x, y, 1);
            }
        }
    }
}

void RouteMapBuilder::buildIndoor(RouteMap& map, bool doorClipboards, bool terminalClipboards) {
    map.clear();
    if (game_ == nullptr) {
        return;
    }
    // The loop rates all cells of the grid, so nothing in scratch_ survives from an earlier build.
    for (int y = 0; y < RouteMap::kHeight; ++y) {
        for (int x = 0; x < RouteMap::kWidth; ++x) {
            const int code = game_->getCell(x, y) & cells::kCodeMask;
            std::uint8_t blocked = 0;
            if (GameState::isSolidCode(code)) {
                blocked = 1;
            } else if (code == cells::kGuardedPassage) {
                // Shut unless a direct neighbour holds kPassageKey; one such neighbour is enough,
                // so the scan stops there.
                blocked = 1;
                for (int n = 0; n < 4; ++n) {
                    const int nx = x + kNeighbourDx[n];
                    const int ny = y + kNeighbourDy[n];
                    if (isInMaze(nx, ny) && (game_->getCell(nx, ny) & cells::kCodeMask) == cells::kPassageKey) {
                        blocked = 0;
                        break;
                    }
                }
            } else if (code >= cells::kFirstUpConnector && code <= cells::kLastUpConnector) {
                // Links work both ways, so joining each connector to the level above also covers
                // the way down.
                int tx = x;
                int ty = y;
                game_->stepUpLevel(tx, ty);
                if (isInMaze(tx, ty) && !game_->isSolidCell(tx, ty)) {
                    map.addLink(x, y, tx, ty);
                }
            }
            setScratch(x, y, blocked);
        }
    }
    addLinks(map);
    // From that mode on no target is added, and fixture cells keep the rating their codes gave
    // them.
    if (game_->getBaseMode() < kFixturesOffBaseMode) {
        addTargets(map, doorClipboards, terminalClipboards);
    }
    copyScratch(map);
}

// Each lift shaft joins every stop to the one above it.
void RouteMapBuilder::addLinks(RouteMap& map) const {
    std::vector<LevelSpan> shafts;
    game_->collectLiftShafts(shafts);
    for (const LevelSpan& shaft : shafts) {
        int x = shaft.x;
        int y = shaft.y;
        // Starts at 1 because links lie between stops: three stops give two links, a single stop
        // none.
        for (int stop = 1; stop < shaft.count; ++stop) {
            int nx = x;
            int ny = y;
            game_->stepUpLevel(nx, ny);
            map.addLink(x, y, nx, ny);
            x = nx;
            y = ny;
        }
    }
}

// A target is reached from the floor cell in front of each of its places;
// where there is none, from the place itself.
void RouteMapBuilder::addTarget(RouteMap& map, RouteTarget target) const {
    // The blocking cell is left out: it is where the way is shut, not a place to go and act.
    for (const int k : {RouteTarget::kTrap, RouteTarget::kControl, RouteTarget::kItem}) {
        if (!target.hasPosition(k)) {
            continue;
        }
        int ax = 0;
        int ay = 0;
        target.getPosition(k, ax, ay);
        // Moves (ax, ay) in place. setApproach ignores a cell that is no neighbour, so the goal
        // then stays the place itself.
        game_->findAccessCell(ax, ay);
        target.setApproach(ax, ay, k);
    }
    map.addTarget(target);
}

// Closed doors, switch doors, barriers and shut terminals, in that order and
// each in table order. Their own cells are passages: the search treats them
// as shut while their target blocks.
void RouteMapBuilder::addTargets(RouteMap& map, bool doorClipboards, bool terminalClipboards) {
    for (int i = 0; i < game_->getDoorCount(); ++i) {
        if (!game_->isDoorValid(i)) {
            continue;
        }
        int lx = 0, ly = 0, dx = 0, dy = 0;
        game_->getDoor(i, lx, ly, dx, dy);
        // Done before the open test, since an open door must be passable too although it gets no
        // target.
        setScratch(dx, dy, 0);
        if (game_->isDoorOpen(i)) {
            continue;
        }
        // Stays (−1, −1), meaning nothing to fetch, when the door wants no clipboard or the option
        // is off.
        int ix = -1;
        int iy = -1;
        const int keyMode = game_->getDoorKeyMode(i);
        if (doorClipboards && (keyMode & kKeyModeClipboardBit) != 0) {
            game_->findItem(
                ix, iy, layout::kClipboardKind92 + (keyMode & kKeyModeKindBit), game_->getDoorKeyId(i), false);
        }
        RouteTarget target;
        target.initBlocking(dx, dy, lx, ly, ix, iy);
        addTarget(map, target);
    }

    for (int i = 0; i < game_->getSwitchDoorCount(); ++i) {
        if (!game_->isSwitchDoorValid(i)) {
            continue;
        }
        int cx = 0, cy = 0, sx = 0, sy = 0;
        game_->getSwitchDoorCell(i, cx, cy);
        setScratch(cx, cy, 0);
        game_->getSwitchDoorSwitch(i, sx, sy);
        RouteTarget target;
        // Without a trap the door blocks from the start; with one it blocks once the planned way
        // has passed the trap cell.
        if (game_->hasNoTrap(i)) {
            target.initBlocking(cx, cy, sx, sy, -1, -1);
        } else {
            int tx = 0, ty = 0;
            game_->getSwitchDoorTrap(i, tx, ty);
            target.initTrapped(tx, ty, cx, cy, sx, sy);
        }
        addTarget(map, target);
    }

    for (int i = 0; i < game_->getDoorCount(); ++i) {
        if (!game_->isBarrierValid(i)) {
            continue;
        }
        int px = 0, py = 0, bx = 0, by = 0;
        game_->getBarrier(i, px, py, bx, by);
        setScratch(bx, by, 0);
        RouteTarget target;
        target.initBlocking(bx, by, px, py, -1, -1);
        addTarget(map, target);
    }

    for (int i = 0; i < game_->getPanelCount(); ++i) {
        if (!game_->isTerminalValid(i)) {
            continue;
        }
        int gx = 0, gy = 0, x = 0, y = 0;
        game_->getTerminal(i, gx, gy, x, y);
        // A guarded cell that is already marked has been opened and needs no target.
        if (!game_->isCellUnmarked(gx, gy)) {
            continue;
        }
        int ix = -1;
        int iy = -1;
        if (terminalClipboards) {
            // A terminal's clipboard carries the terminal's own index as its id.
            game_->findItem(ix, iy, layout::kTerminalClipboardKind, i, false);
        }
        RouteTarget target;
        target.initBlocking(gx, gy, x, y, ix, iy);
        addTarget(map, target);
    }
}

void RouteMapBuilder::buildOutdoor(RouteMap& map) {
    map.clear();
    if (game_ == nullptr) {
        return;
    }
    for (int y = 0; y < RouteMap::kHeight; ++y) {
        for (int x = 0; x < RouteMap::kWidth; ++x) {
            setScratch(x, y, GameState::isOutdoorSolidCode(game_->getCell(x, y) & cells::kCodeMask) ? 1 : 0);
        }
    }
    copyScratch(map);
}

}  // namespace overseer
