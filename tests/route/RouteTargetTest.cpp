/*
 * Checks RouteTarget and RouteMap on their own, without a search. The target tests set up blocking
 * and trapped targets and read back state, positions, approach sides and the goal cell a route has
 * to walk to. The map test covers the edges of the grid and the emptying of a map.
 */
#include <gtest/gtest.h>

#include "route/RouteMap.h"
#include "route/RouteTarget.h"

namespace overseer {
namespace {

TEST(RouteTarget, BlockingTargetNeedsItemOnlyWhenItemGiven) {
    RouteTarget withItem;
    // The pairs are the blocking cell, the control and the item. While the item is needed it is
    // the goal, hence (7,8) below.
    withItem.initBlocking(3, 4, 5, 6, 7, 8);
    EXPECT_EQ(withItem.state, RouteTarget::kBlocks);
    EXPECT_TRUE(withItem.needsItem);
    EXPECT_FALSE(withItem.hasPosition(RouteTarget::kTrap));
    EXPECT_TRUE(withItem.hasPosition(RouteTarget::kItem));
    EXPECT_EQ(withItem.goalIndex(), RouteTarget::kItem);
    int gx = 0;
    int gy = 0;
    withItem.getGoalCell(gx, gy);
    EXPECT_EQ(gx, 7);
    EXPECT_EQ(gy, 8);

    RouteTarget noItem;
    // An item at (-1,-1) means there is none, so the goal is the control at (5,6) from the start.
    noItem.initBlocking(3, 4, 5, 6, -1, -1);
    EXPECT_FALSE(noItem.needsItem);
    EXPECT_FALSE(noItem.hasPosition(RouteTarget::kItem));
    EXPECT_EQ(noItem.goalIndex(), RouteTarget::kControl);
    noItem.getGoalCell(gx, gy);
    EXPECT_EQ(gx, 5);
    EXPECT_EQ(gy, 6);
}

TEST(RouteTarget, TrappedTargetStartsArmedWithoutItem) {
    RouteTarget t;
    t.initBlocking(1, 1, 2, 2, 3, 3);
    t.setApproach(3, 2, RouteTarget::kItem);
    // The target already holds an item and an approach side here, so this call has to clear both
    // as well as set the new positions.
    t.initTrapped(10, 11, 12, 13, 14, 15);
    EXPECT_EQ(t.state, RouteTarget::kArmed);
    EXPECT_FALSE(t.needsItem);
    EXPECT_FALSE(t.hasPosition(RouteTarget::kItem));
    int px = 0;
    int py = 0;
    t.getPosition(RouteTarget::kTrap, px, py);
    EXPECT_EQ(px, 10);
    EXPECT_EQ(py, 11);
    for (int k = 0; k < RouteTarget::kPositionCount; ++k) {
        EXPECT_EQ(t.getDir(k), RouteTarget::kNoDir) << k;
    }
}

// The approach side is where the given cell touches the position; its goal
// cell is that neighbour again. A cell that does not touch changes nothing.
TEST(RouteTarget, ApproachSides) {
    struct Case {
        int ax, ay, dir;
    };
    // Sides run clockwise from 0 above to 3 on the left; −1 is the position's own cell.
    const Case cases[] = {{10, 10, -1}, {10, 9, 0}, {11, 10, 1}, {10, 11, 2}, {9, 10, 3}};
    for (const Case& c : cases) {
        RouteTarget t;
        t.initBlocking(0, 0, 10, 10, -1, -1);
        t.setApproach(c.ax, c.ay, RouteTarget::kControl);
        EXPECT_EQ(t.getDir(RouteTarget::kControl), c.dir);
        int gx = 0;
        int gy = 0;
        t.getGoalCell(gx, gy);
        EXPECT_EQ(gx, c.ax);
        EXPECT_EQ(gy, c.ay);
    }
    RouteTarget t;
    t.initBlocking(0, 0, 10, 10, -1, -1);
    t.setApproach(10, 9, RouteTarget::kControl);
    // A diagonal neighbour, a cell off the grid and one two cells above: the side 0 set before has
    // to survive each of them.
    for (const auto& [ax, ay] : {std::pair{11, 11}, std::pair{-1, -1}, std::pair{10, 8}}) {
        t.setApproach(ax, ay, RouteTarget::kControl);
        EXPECT_EQ(t.getDir(RouteTarget::kControl), 0);
    }
    // The blocking cell never gets a side: its approach cell is itself.
    int bx = 5;
    // Starting from 5 shows that the call really writes both coordinates, since the expected
    // answer is 0.
    int by = 5;
    t.getApproachCell(RouteTarget::kBlocking, bx, by);
    EXPECT_EQ(bx, 0);
    EXPECT_EQ(by, 0);
}

TEST(RouteMap, OffGridCellsReadBlockedAndIgnoreWrites) {
    RouteMap map;
    EXPECT_EQ(map.isBlocked(0, 0), 0);
    EXPECT_EQ(map.isBlocked(63, 31), 0);
    // With 64 cells to a row, (64,0) would share the index 64 with (0,1) if only the index were
    // checked, so x and y each need their own bounds.
    for (const auto& [x, y] : {std::pair{64, 0}, std::pair{0, 32}, std::pair{-1, 0}, std::pair{255, 200}}) {
        map.setBlocked(x, y, 0);
        EXPECT_NE(map.isBlocked(x, y), 0) << x << ',' << y;
    }
    map.setBlocked(0, 1, 1);
    // Any nonzero value blocks and reads back as 1.
    map.setBlocked(1, 0, 7);
    EXPECT_EQ(map.isBlocked(0, 1), 1);
    EXPECT_EQ(map.isBlocked(1, 0), 1);
    EXPECT_EQ(map.isBlocked(1, 1), 0);
    map.addLink(1, 2, 3, 4);
    map.addTarget(RouteTarget{});
    map.clear();
    EXPECT_EQ(map.isBlocked(0, 1), 0);
    EXPECT_TRUE(map.links().empty());
    EXPECT_TRUE(map.targets().empty());
}

}  // namespace
}  // namespace overseer
