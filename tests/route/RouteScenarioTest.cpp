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

ScenarioBuilder outdoorSquare() {
    ScenarioBuilder s;
    s.outdoor().fill(0).rect(2, 2, 4, 4, 40);
    return s;
}

// The door's key clipboard lies in a wall niche back down the corridor.
ScenarioBuilder doorWithClipboardBehind() {
    ScenarioBuilder s = corridor("#^##^#####");
    s.door(4, 2, 6, 1, 7, 2).pile(1, 2, {{92, 7}});
    return s;
}

// A barrier whose plate lies in a side room.
ScenarioBuilder barrierInASideRoom() {
    ScenarioBuilder s = corridor("###.######");
    s.rows(0, 3, {"###.######"}).barrier(3, 3, 5, 1);
    return s;
}

ScenarioBuilder terminal(bool used) {
    ScenarioBuilder s = corridor("######^###");
    s.terminal(6, 2, 4, 1);
    if (used) s.cell(4, 1, 32 | 0x10);
    return s;
}

TEST(RouteScenario, EachAreaGivesItsRoute) {
    struct Case {
        const char* what;
        ScenarioBuilder area;
        bool clipboards;  // "Include clipboards"
        int x0, y0, x1, y1;
        const char* route;
    };
    const Case cases[] = {
        {"start on the goal", corridor("##########"), false, 4, 1, 4, 1, "4,1"},
        // Outdoors the walk prefers up, left, right, down.
        {"outdoors", outdoorSquare(), false, 2, 2, 4, 4, "2,2 3,2 4,2 4,3 4,4"},
        {"outdoors, back", outdoorSquare(), false, 4, 4, 2, 2, "4,4 4,3 4,2 3,2 2,2"},
        {"outdoors, walled off", outdoorSquare(), false, 2, 2, 6, 2, "no route"},
        // A closed door is opened from its lock.
        {"closed door",
         corridor("##^#######").door(2, 2, 5, 1),
         false,
         1,
         1,
         8,
         1,
         "1,1 2,1[open 2,2] 3,1 4,1 5,1 6,1 7,1 8,1"},
        {"closed door, standing at the lock",
         corridor("##^#######").door(2, 2, 5, 1),
         false,
         2,
         1,
         8,
         1,
         "2,1[open 2,2] 3,1 4,1 5,1 6,1 7,1 8,1"},
        {"closed door not in the way", corridor("##^#######").door(2, 2, 5, 1), false, 1, 1, 4, 1, "1,1 2,1 3,1 4,1"},
        // With "Include clipboards" the route fetches the door's clipboard
        // first (standing in front of the niche), without it the route goes
        // straight to the lock.
        {"door clipboard fetched",
         doorWithClipboardBehind(),
         true,
         3,
         1,
         8,
         1,
         "3,1 2,1 1,1[get 1,2] 2,1 3,1 4,1[open 4,2] 5,1 6,1 7,1 8,1"},
        {"door clipboard not asked for",
         doorWithClipboardBehind(),
         false,
         3,
         1,
         8,
         1,
         "3,1 4,1[open 4,2] 5,1 6,1 7,1 8,1"},
        // Passing the trap plate shuts the switch door ahead: back to the switch.
        {"trap plate",
         corridor("##^#######").switchDoor(5, 1, 2, 2, 3, 1),
         false,
         1,
         1,
         8,
         1,
         "1,1 2,1 3,1 2,1[open 2,2] 3,1 4,1 5,1 6,1 7,1 8,1"},
        // A barrier opens when the party steps on its plate.
        {"barrier plate",
         barrierInASideRoom(),
         false,
         1,
         1,
         8,
         1,
         "1,1 2,1 3,1 3,2 3,3[open 3,3] 3,2 3,1 4,1 5,1 6,1 7,1 8,1"},
        // A terminal holds the corridor shut until it is used; the maze
        // byte's bit 4 tells whether it already has been.
        {"terminal", terminal(false), false, 8, 1, 1, 1, "8,1 7,1 6,1[open 6,2] 5,1 4,1 3,1 2,1 1,1"},
        {"terminal used", terminal(true), false, 8, 1, 1, 1, "8,1 7,1 6,1 5,1 4,1 3,1 2,1 1,1"},
        // From base mode 2 on the doors are out of play: the route walks through.
        {"base mode 2",
         corridor("##^#######").door(2, 2, 5, 1).baseMode(2),
         false,
         1,
         1,
         8,
         1,
         "1,1 2,1 3,1 4,1 5,1 6,1 7,1 8,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(routeIn(Area(c.area, c.clipboards, c.clipboards), c.x0, c.y0, c.x1, c.y1), c.route);
    }
}

}  // namespace
}  // namespace overseer
