/*
 * Keeps an obstacle's four places in parallel arrays and works out the cell to walk to for each.
 * The init methods set all four places and forget their approach sides, so setApproach has to come
 * after them. getGoalCell then steps from the item, or from the control when no item is needed, to
 * the stored side.
 */
#include "route/RouteTarget.h"

namespace overseer {

namespace {

// The step toward each approach side, indexed by side + 1 (side −1 stays).
constexpr int kSideDx[5] = {0, 0, 1, 0, -1};
constexpr int kSideDy[5] = {0, -1, 0, 1, 0};

}  // namespace

void RouteTarget::setPosition(int k, int px, int py) {
    x[k] = px;
    y[k] = py;
    dir[k] = kNoDir;
}

void RouteTarget::initBlocking(int bx, int by, int cx, int cy, int ix, int iy) {
    setPosition(kTrap, -1, -1);
    setPosition(kBlocking, bx, by);
    setPosition(kControl, cx, cy);
    setPosition(kItem, ix, iy);
    state = kBlocks;
    needsItem = ix >= 0;
}

void RouteTarget::initTrapped(int tx, int ty, int bx, int by, int cx, int cy) {
    setPosition(kTrap, tx, ty);
    setPosition(kBlocking, bx, by);
    setPosition(kControl, cx, cy);
    setPosition(kItem, -1, -1);
    state = kArmed;
    needsItem = false;
}

bool RouteTarget::hasPosition(int k) const { return x[k] >= 0 && y[k] >= 0; }

void RouteTarget::getPosition(int k, int& outX, int& outY) const {
    outX = x[k];
    outY = y[k];
}

void RouteTarget::setApproach(int ax, int ay, int k) {
    const int dx = ax - x[k];
    const int dy = ay - y[k];
    // For a position at (5, 9) and an approach cell (5, 10), dx is 0 and dy is 1, which matches
    // index 3: side 2, south. A diagonal or distant cell matches no side.
    for (int side = kNoDir; side <= 3; ++side) {
        if (dx == kSideDx[side + 1] && dy == kSideDy[side + 1]) {
            dir[k] = side;
            return;
        }
    }
}

void RouteTarget::getApproachCell(int k, int& outX, int& outY) const {
    // dir only ever holds −1..3 (setApproach writes nothing else).
    const int side = dir[k] + 1;
    outX = x[k] + kSideDx[side];
    outY = y[k] + kSideDy[side];
}

int RouteTarget::goalIndex() const { return needsItem ? kItem : kControl; }

void RouteTarget::getGoalCell(int& outX, int& outY) const { getApproachCell(goalIndex(), outX, outY); }

}  // namespace overseer
