#include "game/GameState.h"

#include "game/CellCodes.h"
#include "game/GameLayout.h"

namespace overseer {

using namespace layout;
using namespace cells;

namespace {

constexpr int kUnmarkedBit = 0x10;

// An area has four levels, so a connector crosses at most three level steps
// each way; a walk through cyclic or nonsensical level data (offsets of zero,
// say) stops after this many steps.
constexpr int kMaxLevelWalk = kLevelCount;

// Neighbours in the order the game tries them: south, east, north, west.
constexpr int kNeighbourDx[4] = {0, 1, 0, -1};
constexpr int kNeighbourDy[4] = {1, 0, -1, 0};

// A wall face, by bit 0 north, 1 east, 2 south, 3 west.
constexpr int kFaceDx[4] = {0, 1, 0, -1};
constexpr int kFaceDy[4] = {-1, 0, 1, 0};

}  // namespace

long long GameState::cellOffset(int x, int y) const { return kMazeMap + static_cast<long long>(y) * kMazeWidth + x; }

long long GameState::levelBlockOffset(int x, int y) const {
    // Arithmetic shifts, as the game's: a cell off the grid still names a
    // byte near the table.
    return kLevelBlocks + static_cast<long long>(x >> 4) + static_cast<long long>(y >> 3) * kLevelBlocksAcross;
}

int GameState::getCell(int x, int y) const { return u8(cellOffset(x, y)); }

bool GameState::isUnexplored(int x, int y) const {
    return (u8(cellOffset(x, y) - kMazeMap + kExploredMap) & kExploredBit) == 0;
}

bool GameState::isSolidCode(int code) {
    return code < kGuardedPassage || code == 38 || code == 39 || code == kPassageKey || code == 44 || code == kPost;
}

bool GameState::isSolidCell(int x, int y) const { return isSolidCode(getCell(x, y) & kCodeMask); }

bool GameState::isOutdoorSolidCode(int code) { return code < kOutdoorFirstFree; }

bool GameState::isCellUnmarked(int x, int y) const { return (getCell(x, y) & kUnmarkedBit) == 0; }

int GameState::getLevel(int x, int y) const { return u8(levelBlockOffset(x, y)); }

// Level L's upward displacement sits at index L - 1 of the two offset rows;
// going down undoes the upward displacement of level L - 1.
void GameState::stepLevel(int& x, int& y, int direction) const {
    const int level = getLevel(x, y);
    if (direction > 0) {
        x += s16(kLevelOffsetsX + 2LL * (level - 1));
        y += s16(kLevelOffsetsY + 2LL * (level - 1));
    } else {
        x -= s16(kLevelOffsetsX + 2LL * (level - 2));
        y -= s16(kLevelOffsetsY + 2LL * (level - 2));
    }
}

void GameState::stepUpLevel(int& x, int& y) const { stepLevel(x, y, +1); }

void GameState::stepDownLevel(int& x, int& y) const { stepLevel(x, y, -1); }

void GameState::findAccessCell(int& x, int& y) const {
    const int code = getCell(x, y) & kCodeMask;
    int ax = x;
    int ay = y;
    if (code >= 1 && code <= kFaceBitsMask) {
        // The lowest face that carries a fixture is the one it is used from.
        int face = 0;
        while ((code & (1 << face)) == 0) ++face;
        ax += kFaceDx[face];
        ay += kFaceDy[face];
    } else if (code >= kFirstWallFixture && code <= kLastWallFixture) {
        ax += kNeighbourDx[code & 3];
        ay += kNeighbourDy[code & 3];
    } else if (code == kPost) {
        for (int n = 0; n < 4; ++n) {
            const int nx = x + kNeighbourDx[n];
            const int ny = y + kNeighbourDy[n];
            if (isInMaze(nx, ny) && !isSolidCode(getCell(nx, ny) & kCodeMask)) {
                ax = nx;
                ay = ny;
                break;
            }
        }
    }
    if (isSolidCode(getCell(ax, ay) & kCodeMask)) {
        x = -1;
        y = -1;
    } else {
        x = ax;
        y = ay;
    }
}

void GameState::stepFacing(int& x, int& y) const {
    const int side = getCell(x, y) & 3;
    x += kNeighbourDx[side];
    y += kNeighbourDy[side];
}

void GameState::getCellInFront(int& x, int& y) const {
    // Facing 0 east, 1 north, 2 west, 3 south.
    static constexpr int kFacingDx[4] = {1, 0, -1, 0};
    static constexpr int kFacingDy[4] = {0, -1, 0, 1};
    getPartyPosition(x, y);
    const int facing = getPartyFacing();
    x += kFacingDx[facing];
    y += kFacingDy[facing];
}

void GameState::snapToLiftCell(int& x, int& y) const {
    for (int n = 0; n < 4; ++n) {
        const int nx = x + kNeighbourDx[n];
        const int ny = y + kNeighbourDy[n];
        if (!isInMaze(nx, ny)) continue;
        const int code = getCell(nx, ny) & kCodeMask;
        if (code == kLiftCell1 || code == kLiftCell2) {
            x = nx;
            y = ny;
            return;
        }
    }
}

void GameState::collectLiftShafts(std::vector<LevelSpan>& shafts) const {
    shafts.clear();
    int px = -1;
    int py = 0;
    for (int i = 0; i < kLiftStopCount; ++i) {
        int x = u8(kLiftStops + i * kLiftStopSize);
        int y = u8(kLiftStops + i * kLiftStopSize + 1);
        if (x >= kLiftGapLimit || y >= kLiftGapLimit) {
            // A gap ends the shaft being collected.
            px = -1;
            py = y;
            continue;
        }
        snapToLiftCell(x, y);
        bool continues = false;
        if (px >= 0 && !shafts.empty()) {
            const int level = getLevel(px, py);
            if (level < 5) {
                int ux = px;
                int uy = py;
                stepUpLevel(ux, uy);
                continues = ux == x && uy == y;
            }
        }
        if (continues)
            ++shafts.back().count;
        else
            shafts.push_back(LevelSpan{x, y, 1});
        px = x;
        py = y;
    }
}

void GameState::measureLiftShaft(LevelSpan& span, int x, int y) const {
    span = LevelSpan{x, y, 1};
    std::vector<LevelSpan> shafts;
    collectLiftShafts(shafts);
    for (const LevelSpan& shaft : shafts) {
        int sx = shaft.x;
        int sy = shaft.y;
        for (int stop = 0; stop < shaft.count; ++stop) {
            if (sx == x && sy == y) {
                span = shaft;
                return;
            }
            stepUpLevel(sx, sy);
        }
    }
}

void GameState::measureConnector(LevelSpan& span, int x, int y) const {
    span = LevelSpan{x, y, 1};
    const int code = getCell(x, y) & kCodeMask;
    if (code == kConnectorTop1 || code == kConnectorTop2) {
        span.count = 2;
        stepDownLevel(span.x, span.y);
    } else if (code == kConnectorMiddle) {
        for (int steps = 0; steps < kMaxLevelWalk && (getCell(span.x, span.y) & kCodeMask) == kConnectorMiddle;
             ++steps) {
            stepDownLevel(span.x, span.y);
            ++span.count;
        }
        int ux = x;
        int uy = y;
        for (int steps = 0; steps < kMaxLevelWalk; ++steps) {
            stepUpLevel(ux, uy);
            ++span.count;
            if ((getCell(ux, uy) & kCodeMask) != kConnectorMiddle) break;
        }
    } else if (code >= kConnectorBottom1 && code <= kConnectorBottom3) {
        span.count = 2;
    } else if (code == kLiftCell1 || code == kLiftCell2) {
        measureLiftShaft(span, x, y);
    }
}

}  // namespace overseer
