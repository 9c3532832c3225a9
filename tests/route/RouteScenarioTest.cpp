// Whole areas as the game lays them out, read back through GameState, built
// into a route map and searched, as the maze view does on each refresh.

#include <gtest/gtest.h>

#include "route/RouteAreaSupport.h"
#include "route/RouteFinder.h"
#include "route/RouteTestSupport.h"

namespace overseer {
namespace {

using testing::Area;
using testing::describeRoute;

// A corridor along row 1 from x = 1 to 8 with a wall fixture row beneath it.
ScenarioBuilder corridor(std::string_view below) {
    ScenarioBuilder s;
    s.rows(0, 0, {"##########", "#........#"});
    s.rows(0, 2, {below});
    return s;
}

std::string routeIn(const Area& area, int x0, int y0, int x1, int y1) {
    RouteFinder finder;
    if (!finder.findRoute(area.map, x0, y0, x1, y1)) {
        return "no route";
    }
    return describeRoute(finder);
}

TEST(RouteScenario, StartOnGoal) {
    const Area area(corridor("##########"));
    EXPECT_EQ(routeIn(area, 4, 1, 4, 1), "4,1");
}

TEST(RouteScenario, OutdoorWalkPrefersUpLeftRightDown) {
    ScenarioBuilder s;
    s.outdoor().fill(0).rect(2, 2, 4, 4, 40);
    const Area area(s);
    EXPECT_EQ(routeIn(area, 2, 2, 4, 4), "2,2 3,2 4,2 4,3 4,4");
    EXPECT_EQ(routeIn(area, 4, 4, 2, 2), "4,4 4,3 4,2 3,2 2,2");
    EXPECT_EQ(routeIn(area, 2, 2, 6, 2), "no route");
}

TEST(RouteScenario, ClosedDoorIsOpenedFromItsLock) {
    const Area area(corridor("##^#######").door(2, 2, 5, 1));
    EXPECT_EQ(routeIn(area, 1, 1, 8, 1), "1,1 2,1[open 2,2] 3,1 4,1 5,1 6,1 7,1 8,1");
    // Already standing at the lock.
    EXPECT_EQ(routeIn(area, 2, 1, 8, 1), "2,1[open 2,2] 3,1 4,1 5,1 6,1 7,1 8,1");
    // The door is not in the way.
    EXPECT_EQ(routeIn(area, 1, 1, 4, 1), "1,1 2,1 3,1 4,1");
}

// The door's key clipboard lies in a wall niche back down the corridor:
// with "Include clipboards" the route fetches it first (standing in front of
// the niche), without it the route goes straight to the lock.
TEST(RouteScenario, DoorClipboardIsFetchedOnlyWhenAsked) {
    ScenarioBuilder s = corridor("#^##^#####");
    s.door(4, 2, 6, 1, 7, 2).pile(1, 2, {{92, 7}});
    EXPECT_EQ(routeIn(Area(s, true, true), 3, 1, 8, 1),
              "3,1 2,1 1,1[get 1,2] 2,1 3,1 4,1[open 4,2] 5,1 6,1 7,1 8,1");
    EXPECT_EQ(routeIn(Area(s, false, false), 3, 1, 8, 1), "3,1 4,1[open 4,2] 5,1 6,1 7,1 8,1");
}

// Passing the trap plate shuts the switch door ahead: back to the switch.
TEST(RouteScenario, TrapPlateShutsTheSwitchDoorAhead) {
    const Area area(corridor("##^#######").switchDoor(5, 1, 2, 2, 3, 1));
    EXPECT_EQ(routeIn(area, 1, 1, 8, 1), "1,1 2,1 3,1 2,1[open 2,2] 3,1 4,1 5,1 6,1 7,1 8,1");
}

// A barrier opens when the party steps on its plate, here in a side room.
TEST(RouteScenario, BarrierPlateIsWalkedOn) {
    ScenarioBuilder s = corridor("###.######");
    s.rows(0, 3, {"###.######"}).barrier(3, 3, 5, 1);
    EXPECT_EQ(routeIn(Area(s), 1, 1, 8, 1), "1,1 2,1 3,1 3,2 3,3[open 3,3] 3,2 3,1 4,1 5,1 6,1 7,1 8,1");
}

// A terminal holds the corridor shut until it is used; the maze byte's bit 4
// tells whether it already has been.
TEST(RouteScenario, TerminalGuardsACell) {
    ScenarioBuilder s = corridor("######^###");
    s.terminal(6, 2, 4, 1);
    EXPECT_EQ(routeIn(Area(s), 8, 1, 1, 1), "8,1 7,1 6,1[open 6,2] 5,1 4,1 3,1 2,1 1,1");
    s.cell(4, 1, 32 | 0x10);
    EXPECT_EQ(routeIn(Area(s), 8, 1, 1, 1), "8,1 7,1 6,1 5,1 4,1 3,1 2,1 1,1");
}

// From base mode 2 on the doors are out of play: the route walks through.
TEST(RouteScenario, BaseModeTwoIgnoresDoors) {
    const Area area(corridor("##^#######").door(2, 2, 5, 1).baseMode(2));
    EXPECT_EQ(routeIn(area, 1, 1, 8, 1), "1,1 2,1 3,1 4,1 5,1 6,1 7,1 8,1");
}

}  // namespace
}  // namespace overseer
