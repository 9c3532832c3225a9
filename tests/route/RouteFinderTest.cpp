#include <gtest/gtest.h>

#include <string>

#include "route/RouteFinder.h"
#include "route/RouteTestSupport.h"

namespace overseer {
namespace {

using testing::describeRoute;
using testing::DrawnMap;

// A closed obstacle at blocking cell b whose control c is used from the free
// cell a next to it, with its item (if any) at cell i.
RouteTarget door(std::pair<int, int> b, std::pair<int, int> c, std::pair<int, int> a,
                 std::pair<int, int> i = {-1, -1}) {
    RouteTarget t;
    t.initBlocking(b.first, b.second, c.first, c.second, i.first, i.second);
    t.setApproach(a.first, a.second, RouteTarget::kControl);
    return t;
}

bool route(RouteFinder& finder, const DrawnMap& m, char from = 'S', char to = 'G') {
    return finder.findRoute(m.map, m.x(from), m.y(from), m.x(to), m.y(to));
}

// The route the finder takes from S to G, as describeRoute writes it, or
// "no route".
std::string routeOn(RouteFinder& finder, const DrawnMap& m) {
    return route(finder, m) ? describeRoute(finder) : "no route";
}

TEST(RouteFinder, StartOnGoalIsOneStepWithoutActions) {
    const DrawnMap m({"..", ".S"});
    RouteFinder finder;
    EXPECT_TRUE(finder.findRoute(m.map, 1, 1, 1, 1));
    EXPECT_EQ(describeRoute(finder), "1,1");
}

// Between equally short walks the search prefers up, then left, then
// right, then down, from the earliest cell of each distance.
TEST(RouteFinder, PlainWalkPrefersUpLeftRightDown) {
    const DrawnMap m({"A..", "...", "..B"});
    RouteFinder finder;
    ASSERT_TRUE(route(finder, m, 'A', 'B'));
    EXPECT_EQ(describeRoute(finder), "0,0 1,0 2,0 2,1 2,2");
    ASSERT_TRUE(route(finder, m, 'B', 'A'));
    EXPECT_EQ(describeRoute(finder), "2,2 2,1 2,0 1,0 0,0");
    EXPECT_TRUE(finder.hasSteps());
    EXPECT_EQ(finder.stepCount(), 5);
    finder.clear();
    EXPECT_FALSE(finder.hasSteps());
}

TEST(RouteFinder, UnreachableGoalFailsAndLeavesNoRoute) {
    const DrawnMap m({"S.#G", "..#."});
    RouteFinder finder;
    ASSERT_TRUE(finder.findRoute(m.map, 0, 0, 1, 1));
    EXPECT_FALSE(route(finder, m));
    EXPECT_FALSE(finder.hasSteps());
    EXPECT_EQ(finder.stepCount(), 0);
}

// The caller should never ask with a blocked or off-grid end; if it does,
// the answer is still a plain failure.
TEST(RouteFinder, EndsThatAreNotFreeCellsFail) {
    const DrawnMap m({"S.#."});
    RouteFinder finder;
    const int ends[][4] = {
        {0, 0, 2, 0}, {2, 0, 0, 0}, {0, 0, 64, 0}, {0, 0, 0, 32}, {-1, 0, 0, 0}, {255, 200, 0, 0}, {0, 0, 255, 255}};
    for (const auto& e : ends) {
        EXPECT_FALSE(finder.findRoute(m.map, e[0], e[1], e[2], e[3]))
            << e[0] << ',' << e[1] << "->" << e[2] << ',' << e[3];
        EXPECT_FALSE(finder.hasSteps());
    }
}

// The only corridor is shut by a door: the route goes to the lock first,
// and the opening is done on the first step of the leg that leaves it.
TEST(RouteFinder, ClosedDoorIsOpenedAtItsLockOnTheWay) {
    DrawnMap m({"S..D..G", "#l#####"});
    m.map.addTarget(door({3, 0}, {1, 1}, {1, 0}));
    RouteFinder finder;
    EXPECT_EQ(routeOn(finder, m), "0,0 1,0[open 1,1] 2,0 3,0 4,0 5,0 6,0");
    // The search worked on copies: the map's door still blocks.
    EXPECT_EQ(m.map.targets()[0].state, RouteTarget::kBlocks);

    // The door shuts its own cell, whatever side it is said to be approached from.
    DrawnMap sided({"S..D..G", "#l#####"});
    RouteTarget t = door({3, 0}, {1, 1}, {1, 0});
    t.setApproach(3, 1, RouteTarget::kBlocking);
    sided.map.addTarget(t);
    EXPECT_EQ(routeOn(finder, sided), "0,0 1,0[open 1,1] 2,0 3,0 4,0 5,0 6,0");
}

TEST(RouteFinder, DoorWhoseLockCannotBeReachedBlocksTheWay) {
    // clang-format off
    DrawnMap m({"S..D..G",
                "#####l#",
                "#####.#"});
    // clang-format on
    m.map.addTarget(door({3, 0}, {5, 1}, {5, 2}));
    RouteFinder finder;
    EXPECT_FALSE(route(finder, m));
    EXPECT_FALSE(finder.hasSteps());
}

// The door's clipboard lies back along the corridor: fetch it, then the
// lock, then on to the goal.
TEST(RouteFinder, ClipboardIsFetchedBeforeTheLock) {
    DrawnMap m({"I.S.D.G", "###l###"});
    m.map.addTarget(door({4, 0}, {3, 1}, {3, 0}, {0, 0}));
    RouteFinder finder;
    EXPECT_EQ(routeOn(finder, m), "2,0 1,0 0,0[get 0,0] 1,0 2,0 3,0[open 3,1] 4,0 5,0 6,0");
}

// Standing where the clipboard lies, next to the lock: both are done on the
// party's own cell, the clipboard first.
TEST(RouteFinder, ActionsOnTheStartCellGetClipboardBeforeOpenDoor) {
    DrawnMap m({"S.D.G", "l####"});
    m.map.addTarget(door({2, 0}, {0, 1}, {0, 0}, {0, 0}));
    RouteFinder finder;
    EXPECT_EQ(routeOn(finder, m), "0,0[get 0,0][open 0,1] 1,0 2,0 3,0 4,0");

    DrawnMap plain({"S.D.G", "l####"});
    plain.map.addTarget(door({2, 0}, {0, 1}, {0, 0}));
    EXPECT_EQ(routeOn(finder, plain), "0,0[open 0,1] 1,0 2,0 3,0 4,0");
}

// A trap plate shuts its switch door as the party passes: the leg stops on
// the plate, and the route turns back to the switch before going on.
TEST(RouteFinder, ArmedTrapShutsItsDoorBehindTheParty) {
    DrawnMap m({"S.T.D.G", "#w#####"});
    RouteTarget trapped;
    trapped.initTrapped(2, 0, 4, 0, 1, 1);
    trapped.setApproach(1, 0, RouteTarget::kControl);
    m.map.addTarget(trapped);
    RouteFinder finder;
    EXPECT_EQ(routeOn(finder, m), "0,0 1,0 2,0 1,0[open 1,1] 2,0 3,0 4,0 5,0 6,0");

    // A door that is not on the remaining way changes nothing.
    // clang-format off
    DrawnMap beside({"S.T..G",
                     "#w##D#",
                     "####.#"});
    // clang-format on
    RouteTarget sideDoor;
    sideDoor.initTrapped(2, 0, 4, 1, 1, 1);
    sideDoor.setApproach(1, 0, RouteTarget::kControl);
    beside.map.addTarget(sideDoor);
    EXPECT_EQ(routeOn(finder, beside), "0,0 1,0 2,0 3,0 4,0 5,0");
}

// After the clipboard is picked up, the goal and the lock are equally far:
// the goal wins, and the door (now off the way) is never opened.
TEST(RouteFinder, GoalWinsATieWithAControl) {
    // clang-format off
    DrawnMap m({"G.D.S",
                "#.#.#",
                "#.I.#",
                "##.##",
                "##.##",
                "##.##",
                "##Al#"});
    // clang-format on
    m.map.addTarget(door({2, 0}, {3, 6}, {2, 6}, {2, 2}));
    RouteFinder finder;
    EXPECT_EQ(routeOn(finder, m), "4,0 3,0 3,1 3,2 2,2[get 2,2] 1,2 1,1 1,0 0,0");
}

// Two doors on the way with locks equally far on either side: the lower
// target number goes first, though the other lock is found first.
TEST(RouteFinder, LowerTargetWinsATieBetweenControls) {
    // clang-format off
    DrawnMap m({"B.S.A",
                "k#.#m",
                "##.##",
                "##.##",
                "##G##"});
    // clang-format on
    m.map.addTarget(door({2, 3}, {4, 1}, {4, 0}));
    m.map.addTarget(door({2, 2}, {0, 1}, {0, 0}));
    RouteFinder finder;
    EXPECT_EQ(routeOn(finder, m), "2,0 3,0 4,0[open 4,1] 3,0 2,0 1,0 0,0[open 0,1] 1,0 2,0 2,1 2,2 2,3 2,4");
}

// A link joins its two ends as one step, unless an end is blocked or off
// the grid: such a link is not followed.
TEST(RouteFinder, LinksToBlockedOrOffGridCellsAreIgnored) {
    DrawnMap m({"S.#G.", "###.#"});
    const MapLink bad[] = {{1, 0, 2, 0}, {1, 0, 255, 0}, {1, 0, 3, 200}, {-1, -1, 3, 0}, {1, 0, 64, 31}};
    for (const MapLink& l : bad) {
        m.map.addLink(l.x1, l.y1, l.x2, l.y2);
    }
    RouteFinder finder;
    EXPECT_FALSE(route(finder, m));

    m.map.addLink(3, 1, 1, 0);
    EXPECT_EQ(routeOn(finder, m), "0,0 1,0 3,1 3,0");
}

// Table entries off the grid (a door cell at y = 200, a lock at x = 255)
// never block a cell and are never a place to go.
TEST(RouteFinder, OffGridTargetPositionsStayOffTheMap) {
    DrawnMap m({"S..D..G", "#######"});
    m.map.addTarget(door({3, 200}, {3, 1}, {3, 0}));  // blocks nothing on the map
    RouteFinder finder;
    EXPECT_EQ(routeOn(finder, m), "0,0 1,0 2,0 3,0 4,0 5,0 6,0");

    m.map.addTarget(door({3, 0}, {255, 0}, {255, 0}));  // its lock cannot be reached
    EXPECT_FALSE(route(finder, m));

    DrawnMap trap({"S..D..G"});
    RouteTarget t;
    t.initTrapped(255, 0, 3, 0, 0, 200);
    trap.map.addTarget(t);
    ASSERT_TRUE(route(finder, trap));
    EXPECT_EQ(finder.stepCount(), 7);
}

}  // namespace
}  // namespace overseer
