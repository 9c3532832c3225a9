// The dense benchmark area: every table full, and the long walk through it
// really deals with every obstacle and fetches every clipboard.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "route/RouteAreaSupport.h"
#include "route/RouteFinder.h"
#include "scenario/DenseIndoor.h"

namespace overseer {
namespace {

using testing::Area;

TEST(DenseIndoor, EveryFixtureTableAndItemListIsFull) {
    const Area area(DenseIndoor::build());
    const GameState& g = area.game;
    ASSERT_TRUE(g.isGameRunning());
    EXPECT_EQ(g.getLocationKind(), Indoor);
    int doors = 0, barriers = 0, switches = 0, terminals = 0, posts = 0, marks = 0, panels = 0;
    // Doors and barriers are counted over the same index range, as are terminals and code panels
    // further down. Each validity check adds 0 or 1, so a sum equal to the expected number means
    // that many valid entries.
    for (int i = 0; i < g.getDoorCount(); ++i) {
        doors += g.isDoorValid(i);
        barriers += g.isBarrierValid(i);
    }
    for (int i = 0; i < g.getSwitchDoorCount(); ++i) switches += g.isSwitchDoorValid(i);
    for (int i = 0; i < g.getPanelCount(); ++i) {
        terminals += g.isTerminalValid(i);
        panels += g.isCodePanelValid(i);
    }
    for (int i = 0; i < g.getPostCount(); ++i) posts += g.isPostValid(i);
    for (int i = 0; i < g.getWallMarkCount(); ++i) marks += g.isWallMarkValid(i);
    EXPECT_EQ(doors, 32);
    EXPECT_EQ(barriers, 32);
    EXPECT_EQ(switches, 16);
    EXPECT_EQ(terminals, 8);
    EXPECT_EQ(panels, 8);
    EXPECT_EQ(posts, 4);
    EXPECT_EQ(marks, 100);

    std::vector<LevelSpan> shafts;
    g.collectLiftShafts(shafts);
    int stops = 0;
    // Each span covers several levels of one shaft, so the 25 stops are the sum over all spans,
    // while the number of spans gives the 8 shafts.
    for (const LevelSpan& s : shafts) stops += s.count;
    EXPECT_EQ(stops, 25);
    EXPECT_EQ(shafts.size(), 8u);

    // No further pile or carrier record fits its area.
    EXPECT_THROW(DenseIndoor::build().pile(1, 1, {{1, 1}}), std::length_error);
    // The builder answers a record that no longer fits with std::length_error, so this passes only
    // if not even one more carrier has room.
    EXPECT_THROW(DenseIndoor::build().carrier(1, 1), std::length_error);
}

TEST(DenseIndoor, TheWalkDealsWithEveryObstacle) {
    struct Case {
        bool clipboards;
        int gets;
    };
    for (const Case c : {Case{true, 40}, Case{false, 0}}) {
        SCOPED_TRACE(c.clipboards);
        // The one flag switches door and terminal clipboards together: with both on the walk must
        // make 40 fetches, with both off none.
        const Area area(DenseIndoor::build(), c.clipboards, c.clipboards);
        RouteFinder finder;
        ASSERT_TRUE(finder.findRoute(
            area.map, DenseIndoor::kStartX, DenseIndoor::kStartY, DenseIndoor::kGoalX, DenseIndoor::kGoalY));
        // Obstacles are gathered as a set of positions, so opening the same one twice counts once
        // and cannot make up for one that was missed. Fetches are counted one by one instead, so a
        // repeated fetch would push the number above 40.
        std::set<std::pair<int, int>> opened;
        int gets = 0;
        for (int i = 0; i < finder.stepCount(); ++i)
            for (const RouteAction& a : finder.step(i).actions) {
                if (a.kind == RouteAction::kGetItem)
                    ++gets;
                else
                    opened.insert({a.x, a.y});
            }
        // 32 locks, 32 plates, 16 switches and 8 terminals.
        EXPECT_EQ(opened.size(), 88u);
        EXPECT_EQ(gets, c.gets);
        // All eight corridors, end to end.
        EXPECT_GT(finder.stepCount(), 8 * 62);
    }
}

}  // namespace
}  // namespace overseer
