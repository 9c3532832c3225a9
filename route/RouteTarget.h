#pragma once

namespace overseer {

// An obstacle of the area together with the places where it is dealt with:
// a closed door, a switch door, a barrier or a guarded cell. The route search
// works on copies and changes their state as it plans.
//
// Positions, each an (x, y) and an approach side; a position is absent when
// its x or y is negative:
//   0  trap: the cell that arms the obstacle when the party passes it;
//   1  blocking cell: the cell that cannot be passed while the target blocks;
//   2  control: the lock, switch, plate or terminal that resolves it;
//   3  item: where the clipboard the control needs lies.
// The approach side is −1 (the position itself), 0 north, 1 east, 2 south or
// 3 west: the goal of a position is its neighbour on that side.
class RouteTarget {
public:
    static constexpr int kTrap = 0;
    static constexpr int kBlocking = 1;
    static constexpr int kControl = 2;
    static constexpr int kItem = 3;
    static constexpr int kPositionCount = 4;

    static constexpr int kArmed = 0;  // a trap has not shut it yet: it does not block
    static constexpr int kBlocks = 1;
    static constexpr int kResolved = 2;

    static constexpr int kNoDir = -1;

    int state = kBlocks;
    bool needsItem = false;

    // An obstacle that blocks from the start; (ix, iy) is where its item
    // lies, or (−1, −1) when none has to be fetched.
    void initBlocking(int bx, int by, int cx, int cy, int ix, int iy);
    // An obstacle that a trap at (tx, ty) shuts when the party passes it.
    void initTrapped(int tx, int ty, int bx, int by, int cx, int cy);

    bool hasPosition(int k) const;
    void getPosition(int k, int& outX, int& outY) const;
    // Sets the approach side of position k to the side on which (ax, ay)
    // touches it; leaves it alone when (ax, ay) is no neighbour.
    void setApproach(int ax, int ay, int k);
    void getApproachCell(int k, int& outX, int& outY) const;
    int goalIndex() const;
    void getGoalCell(int& outX, int& outY) const;
    int getDir(int k) const { return dir[k]; }

private:
    void setPosition(int k, int px, int py);

    int x[kPositionCount] = {-1, -1, -1, -1};
    int y[kPositionCount] = {-1, -1, -1, -1};
    int dir[kPositionCount] = {kNoDir, kNoDir, kNoDir, kNoDir};
};

}  // namespace overseer
