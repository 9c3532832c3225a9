#include <gtest/gtest.h>

#include <string>

#include "route/RouteAreaSupport.h"
#include "route/RouteFinder.h"

namespace overseer {
namespace {

using testing::Area;

std::string describeLinks(const RouteMap& map) {
    std::string text;
    for (const MapLink& l : map.links()) {
        text += (text.empty() ? "" : " ") + std::to_string(l.x1) + ',' + std::to_string(l.y1) + '-' +
                std::to_string(l.x2) + ',' + std::to_string(l.y2);
    }
    return text;
}

std::pair<int, int> position(const RouteTarget& t, int k) {
    std::pair<int, int> p;
    t.getPosition(k, p.first, p.second);
    return p;
}

std::pair<int, int> goal(const RouteTarget& t) {
    std::pair<int, int> p;
    t.getGoalCell(p.first, p.second);
    return p;
}

TEST(RouteMapBuilder, IndoorCellClasses) {
    ScenarioBuilder s;
    s.rows(0, 0, {".#vO^XP.P.BMTL"});
    s.cell(20, 0, 0x80 | 32).cell(21, 0, 0x80 | 0).cell(22, 0, 25).cell(23, 0, 27).cell(24, 0, 38);
    // A code-26 cell on the east edge: the code-42 cell that follows it in
    // memory is on the next row, not beside it.
    s.cell(63, 5, 26).cell(0, 6, 42).cell(62, 5, 32);
    const Area area(s);
    const char* expected = "01111100100000";
    for (int x = 0; x < 14; ++x) {
        EXPECT_EQ(area.map.isBlocked(x, 0), expected[x] - '0') << "x " << x;
    }
    EXPECT_EQ(area.map.isBlocked(20, 0), 0);
    EXPECT_EQ(area.map.isBlocked(21, 0), 1);
    EXPECT_EQ(area.map.isBlocked(22, 0), 1);
    EXPECT_EQ(area.map.isBlocked(23, 0), 0);
    EXPECT_EQ(area.map.isBlocked(24, 0), 1);
    EXPECT_EQ(area.map.isBlocked(63, 5), 1);
    EXPECT_TRUE(area.map.targets().empty());
}

// Stairs that reach up link to the cell one level up when it is no wall;
// stair tops reach down and are linked from below.
TEST(RouteMapBuilder, ConnectorsLinkOneLevelUp) {
    ScenarioBuilder s;
    s.levelBlock(0, 0, 1).levelBlock(1, 0, 2).levelOffset(1, 16, 0);
    s.levelBlock(0, 1, 3).levelOffset(3, 0, 30);
    s.rows(0, 0, {"..B.M.T"});
    s.cell(8, 0, 52).cell(10, 0, 53);
    s.rows(16, 0, {"..T.#.T.O.."});
    s.cell(2, 9, 51);  // one level up is row 39: off the maze
    const Area area(s);
    // Up from 50 and 52 are a wall and an object; the stair top at 6 leads down.
    EXPECT_EQ(describeLinks(area.map), "2,0-18,0 10,0-26,0");

    // Following a link is one step.
    RouteFinder finder;
    ASSERT_TRUE(finder.findRoute(area.map, 0, 0, 17, 0));
    EXPECT_EQ(finder.stepCount(), 5);
}

TEST(RouteMapBuilder, LiftShaftOfThreeStopsGivesTwoLinks) {
    ScenarioBuilder s;
    s.levelBlock(0, 0, 1).levelBlock(1, 0, 2).levelBlock(2, 0, 3).levelOffset(1, 16, 0).levelOffset(2, 16, 0);
    s.cell(5, 3, 32).cell(21, 3, 32).cell(37, 3, 32);
    s.liftStop(5, 3).liftStop(21, 3).liftStop(37, 3);
    // A lone stop, and a shaft climbing off the maze: its link leads nowhere.
    s.liftGap().liftStop(9, 3).liftGap().cell(50, 30, 32).liftStop(50, 30).liftStop(50, 50);
    s.levelBlock(3, 3, 4).levelOffset(4, 0, 20);
    const Area area(s);
    EXPECT_EQ(describeLinks(area.map), "5,3-21,3 21,3-37,3 50,30-50,50");

    RouteFinder finder;
    ASSERT_TRUE(finder.findRoute(area.map, 5, 3, 37, 3));
    EXPECT_EQ(finder.stepCount(), 3);
}

// One of each kind of obstacle, written to the tables out of kind order:
// targets come as closed doors, switch doors, barriers, terminals.
class RouteMapBuilderTargets : public ::testing::Test {
protected:
    static ScenarioBuilder corridor() {
        ScenarioBuilder s;
        // clang-format off
        s.rows(0, 0, {"######################",
                      "#..##.##.#..#..#.#..##",
                      "##^#^^#^^###^#^#^#####"});
        // clang-format on
        s.cell(15, 1, 32).cell(17, 1, 0x50);  // guarded cells: shut, and marked open
        s.terminal(14, 2, 15, 1).terminal(16, 2, 17, 1);
        s.barrier(11, 1, 12, 1);
        s.switchDoor(7, 1, 5, 2).switchDoor(9, 1, 8, 2, 10, 1);
        s.door(2, 2, 3, 1).door(4, 2, 6, 1, 0, 0, true).door(0, 0, 4, 1);
        return s;
    }
};

TEST_F(RouteMapBuilderTargets, OneOfEachKindInListOrder) {
    const Area area(corridor());
    const std::vector<RouteTarget>& t = area.map.targets();
    ASSERT_EQ(t.size(), 6u);
    using P = std::pair<int, int>;
    struct Expect {
        int state;
        P trap, blocking, control, goal;
    };
    const P none{-1, -1};
    const Expect expect[] = {
        {RouteTarget::kBlocks, none, {3, 1}, {2, 2}, {2, 1}},     // door, lock facing north
        {RouteTarget::kBlocks, none, {4, 1}, {0, 0}, {0, 0}},     // door whose lock has no free face
        {RouteTarget::kBlocks, none, {7, 1}, {5, 2}, {5, 1}},     // switch door
        {RouteTarget::kArmed, {10, 1}, {9, 1}, {8, 2}, {8, 1}},   // switch door with a trap
        {RouteTarget::kBlocks, none, {12, 1}, {11, 1}, {11, 1}},  // barrier: its plate is walked on
        {RouteTarget::kBlocks, none, {15, 1}, {14, 2}, {14, 1}},  // terminal guarding a shut cell
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].state, expect[i].state);
        EXPECT_FALSE(t[i].needsItem);
        EXPECT_EQ(position(t[i], RouteTarget::kTrap), expect[i].trap);
        EXPECT_EQ(position(t[i], RouteTarget::kBlocking), expect[i].blocking);
        EXPECT_EQ(position(t[i], RouteTarget::kControl), expect[i].control);
        EXPECT_FALSE(t[i].hasPosition(RouteTarget::kItem));
        EXPECT_EQ(goal(t[i]), expect[i].goal);
    }
    EXPECT_EQ(t[1].getDir(RouteTarget::kControl), RouteTarget::kNoDir);
    EXPECT_EQ(t[3].getDir(RouteTarget::kTrap), RouteTarget::kNoDir);
    // Door, switch door and barrier cells are walls in the maze, passages in
    // the map; the open door's too. The guarded cells keep their codes.
    for (const int x : {3, 4, 6, 7, 9, 12, 15, 17}) {
        EXPECT_EQ(area.map.isBlocked(x, 1), 0) << "x " << x;
    }
}

TEST_F(RouteMapBuilderTargets, BaseModeTwoOrMoreLeavesTheTablesOut) {
    for (const int mode : {-1, 0, 1, 2, 3, 0x7FFF}) {
        const Area area(corridor().baseMode(mode));
        SCOPED_TRACE(mode);
        EXPECT_EQ(area.map.targets().size(), mode < 2 ? 6u : 0u);
        for (const int x : {3, 4, 6, 7, 9, 12}) {
            EXPECT_EQ(area.map.isBlocked(x, 1), mode < 2 ? 0 : 1) << "x " << x;
        }
    }
}

// Which item a door or terminal sends the route to first.
TEST(RouteMapBuilder, ClipboardsOnTheWay) {
    const ItemRef key92{92, 7};
    const ItemRef key93{93, 7};
    struct Case {
        const char* what;
        int keyMode;
        std::vector<ItemRef> pile;  // lying at (3, 3)
        bool carried;               // a carrier at (5, 3) holds {92, 7}
        bool doorFlag;
        bool terminalFlag;
        std::pair<int, int> doorItem;  // (−1, −1): none
        std::pair<int, int> terminalItem;
    };
    const Case cases[] = {
        {"mode 2 finds kind 92", 2, {key92, {101, 0}}, false, true, true, {3, 3}, {3, 3}},
        {"mode 3 finds kind 93", 3, {key92}, false, true, true, {-1, -1}, {-1, -1}},
        {"mode 3 in a pile", 3, {key93}, false, true, false, {3, 3}, {-1, -1}},
        {"door flag off", 2, {key92, {101, 0}}, false, false, true, {-1, -1}, {3, 3}},
        {"key nowhere", 2, {{92, 8}}, false, true, true, {-1, -1}, {-1, -1}},
        {"mode 1 needs none", 1, {key92}, false, true, true, {-1, -1}, {-1, -1}},
        {"carried key", 2, {}, true, true, true, {5, 3}, {-1, -1}},
        {"pile before carrier", 2, {key92}, true, true, true, {3, 3}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioBuilder s;
        s.rows(0, 1, {"#.....#", "#^#####"});
        s.rect(1, 3, 6, 3, 32);
        s.door(1, 2, 4, 1, 7, c.keyMode).terminal(3, 0, 5, 1);
        if (!c.pile.empty()) {
            s.pile(3, 3, c.pile);
        }
        if (c.carried) {
            s.carrier(5, 3, key92);
        }
        const Area area(s, c.doorFlag, c.terminalFlag);
        ASSERT_EQ(area.map.targets().size(), 2u);
        const RouteTarget& door = area.map.targets()[0];
        const RouteTarget& terminal = area.map.targets()[1];
        EXPECT_EQ(door.needsItem, c.doorItem.first >= 0);
        EXPECT_EQ(position(door, RouteTarget::kItem), c.doorItem);
        EXPECT_EQ(terminal.needsItem, c.terminalItem.first >= 0);
        EXPECT_EQ(position(terminal, RouteTarget::kItem), c.terminalItem);
    }
}

// Table entries may name cells far off the grid: they are kept as they are
// in the targets, but never touch the grid, and a search over them ends.
TEST(RouteMapBuilder, OffGridTableCellsNeverTouchTheGrid) {
    ScenarioBuilder s;
    s.rows(0, 1, {"#..........#", "#^##########"});
    s.door(1, 2, 4, 200).door(1, 200, 255, 255);
    s.barrier(5, 1, 255, 1);
    s.switchDoor(6, 255, 255, 0, 7, 200);
    s.terminal(63, 255, 255, 255);
    s.pile(255, 3, {{92, 9}});
    s.door(1, 2, 9, 1, 9, 2);  // its clipboard lies off the grid
    const Area clean(ScenarioBuilder().rows(0, 1, {"#..........#", "#^##########"}));
    const Area area(s, true, true);
    for (int y = 0; y < RouteMap::kHeight; ++y) {
        for (int x = 0; x < RouteMap::kWidth; ++x) {
            ASSERT_EQ(area.map.isBlocked(x, y), clean.map.isBlocked(x, y)) << x << ',' << y;
        }
    }
    ASSERT_EQ(area.map.targets().size(), 6u);
    EXPECT_EQ(position(area.map.targets()[0], RouteTarget::kBlocking), (std::pair{4, 200}));
    EXPECT_TRUE(area.map.targets()[2].needsItem);
    EXPECT_EQ(position(area.map.targets()[3], RouteTarget::kBlocking), (std::pair{6, 255}));
    EXPECT_EQ(position(area.map.targets()[4], RouteTarget::kBlocking), (std::pair{255, 1}));

    // The off-grid doors block nothing; the door at (9, 1) waits for a
    // clipboard that cannot be fetched.
    RouteFinder finder;
    EXPECT_TRUE(finder.findRoute(area.map, 2, 1, 8, 1));
    EXPECT_FALSE(finder.findRoute(area.map, 2, 1, 10, 1));
}

TEST(RouteMapBuilder, OutdoorMapReplacesAnIndoorOne) {
    ScenarioBuilder inside;
    inside.rows(0, 0, {"..B..", "#^###"}).door(1, 1, 3, 0).levelOffset(1, 0, 0).liftStop(0, 0).liftStop(0, 0);
    const Area indoor(inside);
    RouteMap map = indoor.map;
    ASSERT_FALSE(map.targets().empty());
    ASSERT_FALSE(map.links().empty());

    ScenarioBuilder outside;
    outside.outdoor().fill(32).cell(0, 0, 31).cell(1, 0, 0x80 | 31).cell(2, 0, 0).cell(3, 0, 0x80 | 32).cell(4, 0, 127);
    outside.door(1, 1, 3, 0);  // outdoors the tables are not read
    const Area outdoor(outside);
    outdoor.build(map);
    EXPECT_TRUE(map.targets().empty());
    EXPECT_TRUE(map.links().empty());
    const int expected[] = {1, 1, 1, 0, 0};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(map.isBlocked(x, 0), expected[x]) << "x " << x;
    }
    EXPECT_EQ(map.isBlocked(10, 10), 0);
}

}  // namespace
}  // namespace overseer
