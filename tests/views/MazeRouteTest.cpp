#include "MazeFixture.h"

namespace overseer::testing {
namespace {

struct Line {
    int vertical, x, y, length;
    friend bool operator==(const Line&, const Line&) = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << (l.vertical ? "V" : "H") << "(" << l.x << ", " << l.y << ", " << l.length << ")";
}

class MazeRouteTest : public MazeTest {
protected:
    std::vector<Line> lines() const {
        std::vector<Line> out;
        for (const AxisLine& l : maze->getRouteLines()) out.push_back(Line{l.vertical(), l.x(), l.y(), l.length()});
        return out;
    }

    std::vector<Rect> dots() const {
        std::vector<Rect> out;
        for (const FilledRect& r : maze->getRouteDots()) out.push_back(Rect{r.x(), r.y(), r.width(), r.height()});
        return out;
    }

    Rect targetFrame() const {
        Rect r{};
        EXPECT_TRUE(maze->getTargetMarkerRect(r.x, r.y, r.width, r.height));
        return r;
    }
};

TEST_F(MazeRouteTest, AStraightRouteRunsThroughTheCellCentres) {
    ScenarioBuilder b = exploredIndoor();
    b.rows(1, 1, {"......"}).party(1, 1, Facing::East);
    start(b);
    click(5, 1);
    EXPECT_TRUE(lines().empty()) << "the route waits for the next rebuild";
    maze->tick();
    EXPECT_EQ(lines(), (std::vector<Line>{{0, 24, 24, 17}, {0, 40, 24, 17}, {0, 56, 24, 17}, {0, 72, 24, 17}}));
    EXPECT_TRUE(dots().empty());
    EXPECT_EQ(targetFrame(), (Rect{79, 15, 17, 17}));
}

// A B C B A D: C is a dead end where the door is opened; the way back is
// drawn one lane further right and down, joined by a jog at the turn.
TEST_F(MazeRouteTest, ComingBackOverUsedCellsOpensAnotherLane) {
    ScenarioBuilder b = exploredIndoor();
    b.rows(1, 1, {"...", ".#^"}).door(3, 2, 1, 2).party(1, 1, Facing::East);
    start(b);
    click(1, 2);
    maze->tick();
    const std::vector<Line> expected = {
        {0, 24, 24, 17},  // A to B, lane 0
        {0, 40, 24, 17},  // B to C
        {1, 56, 24, 3},   // the jog at C: down to lane 1
        {0, 42, 26, 15},  // back to B
        {0, 26, 26, 17},  // B to A
        {1, 26, 26, 17},  // A down to D
    };
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(dots(), (std::vector<Rect>{{52, 20, 8, 8}}));  // the lock is worked from C
}

// Fetch a clipboard at the left dead end, work the lock at the right one,
// then come back a third time through the door.
ScenarioBuilder threePasses() {
    ScenarioBuilder b = exploredIndoor();
    b.rows(1, 1, {".....", "##.#^", "##.##"});
    b.door(5, 2, 3, 2, /*keyId*/ 7, /*keyMode*/ 2).pile(1, 1, {{92, 7}});
    b.party(3, 1, Facing::North);
    return b;
}

TEST_F(MazeRouteTest, WithFullPathTheLanesAreCentred) {
    start(threePasses());
    click(3, 3);
    maze->tick();
    ASSERT_EQ(maze->getRouteFinder()->stepCount(), 11);
    // Lanes 0, 1, 2 lowered by 2 / 2: the first pass runs at -1, the last at 1.
    const std::vector<Line> got = lines();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), (Line{0, 38, 22, 17}));  // (3, 1) to (2, 1) on lane -1
    EXPECT_EQ(got.back(), (Line{1, 58, 42, 17}));   // (3, 2) to (3, 3) on lane 1
    EXPECT_EQ(dots(), (std::vector<Rect>{{20, 20, 8, 8}, {84, 20, 8, 8}}));
}

TEST_F(MazeRouteTest, WithoutFullPathTheLineStopsBeforeTheSecondReturn) {
    start(threePasses());
    click(3, 3);
    maze->setFullPath(false);  // rebuilds at once
    // Lanes 0 and 1 only, lowered by passAtCut 2 / 2: lanes -1 and 0.
    const std::vector<Line> got = lines();
    ASSERT_FALSE(got.empty());
    // The last segment ends on (5, 1), lane 0: the return to (4, 1) is cut.
    EXPECT_EQ(got.back(), (Line{0, 72, 24, 17}));
    for (const Line& l : got) EXPECT_LT(l.y, 40) << l << " lies beyond the cut";
    // The dots of steps after the cut are still shown.
    EXPECT_EQ(dots(), (std::vector<Rect>{{20, 20, 8, 8}, {84, 20, 8, 8}}));

    maze->setFullPath(true);
    EXPECT_EQ(lines().back(), (Line{1, 58, 42, 17}));
}

// A target on the party's own cell, or on a wall: the frame alone, no line
// and no dots.
TEST_F(MazeRouteTest, ATargetWithoutAWayThereShowsOnlyTheFrame) {
    struct Case {
        const char* what;
        int partyX;
        int targetX, targetY;
        int steps;
        Rect frame;
    };
    const Case cases[] = {
        {"on the party", 2, 2, 1, 1, Rect{31, 15, 17, 17}},
        {"on a wall", 1, 2, 2, 0, Rect{31, 31, 17, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioBuilder b = exploredIndoor();
        b.rows(1, 1, {"..."}).party(c.partyX, 1, Facing::East);
        start(b);
        click(c.targetX, c.targetY);
        maze->tick();
        EXPECT_EQ(maze->getRouteFinder()->stepCount(), c.steps);
        EXPECT_TRUE(lines().empty());
        EXPECT_TRUE(dots().empty());
        EXPECT_EQ(targetFrame(), c.frame);
    }
}

TEST_F(MazeRouteTest, ALiftLeavesAGapInTheLine) {
    ScenarioBuilder b = exploredIndoor();
    b.levelBlock(1, 0, 2).levelOffset(1, 16, 0);
    b.rows(1, 1, {".L"}).rows(17, 1, {".L."}).liftStop(2, 1).liftStop(18, 1);
    b.party(1, 1, Facing::East);
    start(b);
    click(19, 1);
    maze->tick();
    ASSERT_EQ(maze->getRouteFinder()->stepCount(), 4);
    EXPECT_EQ(lines(), (std::vector<Line>{{0, 24, 24, 17}, {0, 296, 24, 17}}));
}

TEST_F(MazeRouteTest, TheTargetSurvivesLeavingTheGame) {
    ScenarioBuilder b = exploredIndoor();
    b.rows(1, 1, {"......"}).party(1, 1, Facing::East);
    start(b);
    click(5, 1);
    reload(ScenarioBuilder(b).station());
    maze->tick();
    EXPECT_FALSE(maze->isMapShown());
    click(3, 1);  // the station is part of the game: a click still picks the target
    reload(ScenarioBuilder(b).gameRunning(false));
    maze->tick();
    click(2, 1);  // ignored while the game is not detected
    reload(b);
    maze->tick();
    int x = 0;
    int y = 0;
    maze->getTargetCell(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(lines().size(), 2u);
}

}  // namespace
}  // namespace overseer::testing
