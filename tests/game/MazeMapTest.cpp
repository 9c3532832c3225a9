#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/GameLayout.h"
#include "game/GameState.h"
#include "game/GameTestSupport.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer {
namespace {

using namespace layout;

using testing::Bound;

using Cell = std::pair<int, int>;

// The cell findAccessCell answers for the one at (x, y).
Cell accessCellOf(const GameState& game, int x, int y) {
    game.findAccessCell(x, y);
    return {x, y};
}

// Three levels side by side along the top row of blocks: level 1 in columns
// 0..15, level 2 in 16..31, level 3 in 32..47; one level up is 16 columns
// east.
ScenarioBuilder threeLevels() {
    ScenarioBuilder b;
    b.indoor().levelBlock(0, 0, 1).levelBlock(1, 0, 2).levelBlock(2, 0, 3).levelOffset(1, 16, 0).levelOffset(2, 16, 0);
    return b;
}

TEST(MazeMap, CellCodeClasses) {
    // Which codes are solid, 32 a row from 0 to 127: 'B' indoors and
    // outdoors, 'i' indoors only, 'o' outdoors only, '.' neither.
    const char* const solid[4] = {
        // clang-format off
        "BBBBBBBBBBBBBBBBBBBBBBBBBBoooooo",
        "......ii..i.i.i.................",
        "................................",
        "................................",
        // clang-format on
    };
    for (int code = 0; code < 128; ++code) {
        const char c = solid[code / 32][code % 32];
        EXPECT_EQ(GameState::isSolidCode(code), c == 'B' || c == 'i') << code;
        EXPECT_EQ(GameState::isOutdoorSolidCode(code), c == 'B' || c == 'o') << code;
    }
    // Bit 7 of the map byte plays no part; getCell gives the whole byte.
    Bound g(ScenarioBuilder().cell(3, 3, 0x80 | 32).cell(4, 3, 0x80 | 46).cell(5, 3, 0x10).cell(6, 3, 0x2F));
    EXPECT_EQ(g.game.getCell(3, 3), 0xA0);
    EXPECT_FALSE(g.game.isSolidCell(3, 3));
    EXPECT_TRUE(g.game.isSolidCell(4, 3));
    EXPECT_FALSE(g.game.isCellUnmarked(5, 3));
    EXPECT_TRUE(g.game.isCellUnmarked(6, 3));
}

// The explored map is one byte a cell, like the maze: the cells on the grid's
// edges (the right column and the bottom row most of all) answer from their
// own byte, not a neighbour's.
TEST(MazeMap, ExploredCellsOnTheEdgesOfTheGrid) {
    const Cell edges[] = {{0, 0}, {63, 0}, {63, 15}, {63, 31}, {0, 31}, {31, 31}};
    for (const auto& [x, y] : edges) {
        ScenarioBuilder b;
        b.indoor().explored(x, y);
        const Bound bound(b);
        EXPECT_FALSE(bound.game.isUnexplored(x, y)) << x << "," << y;
        // Its neighbours inside the grid stay unexplored.
        for (const auto& [dx, dy] : {Cell{-1, 0}, Cell{1, 0}, Cell{0, -1}, Cell{0, 1}}) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx < 0 || nx > 63 || ny < 0 || ny > 31) continue;
            EXPECT_TRUE(bound.game.isUnexplored(nx, ny)) << nx << "," << ny << " beside " << x << "," << y;
        }
    }
}

TEST(MazeMap, LevelsAndTheWayUpAndDown) {
    Bound g(threeLevels().levelBlock(3, 3, 4).levelOffset(3, -3, 2));
    EXPECT_EQ(g.game.getLevel(0, 0), 1);
    EXPECT_EQ(g.game.getLevel(15, 7), 1);
    EXPECT_EQ(g.game.getLevel(16, 7), 2);
    EXPECT_EQ(g.game.getLevel(32, 0), 3);
    EXPECT_EQ(g.game.getLevel(63, 31), 4);
    EXPECT_EQ(g.game.getLevel(0, 8), 1) << "indoors a block given no level lies on level 1";

    int x = 5;
    int y = 5;
    g.game.stepUpLevel(x, y);
    EXPECT_EQ(x, 21);
    EXPECT_EQ(y, 5);
    g.game.stepUpLevel(x, y);
    EXPECT_EQ(x, 37);
    g.game.stepUpLevel(x, y);  // level 3 moves by (-3, +2)
    EXPECT_EQ(x, 34);
    EXPECT_EQ(y, 7);
    // Down from level 3 undoes level 2's displacement, from level 2 level 1's.
    x = 37;
    y = 5;
    g.game.stepDownLevel(x, y);
    EXPECT_EQ(x, 21);
    g.game.stepDownLevel(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
}

TEST(MazeMap, FindAccessCell) {
    struct Case {
        int code;  // at (10, 10)
        int x, y;  // expected
    } cases[] = {
        {5, 10, 9},    // faces north and south: the lowest bit, north, wins
        {2, 11, 10},   // east face
        {4, 10, 11},   // south face
        {8, 9, 10},    // west face
        {12, 10, 11},  // south and west: south
        {16, 10, 11},  // fixture opening south
        {17, 11, 10},
        {18, 10, 9},
        {19, 9, 10},
        {20, 10, 11},  // bit 2 tells kinds apart, not sides
        {0x80 | 18, 10, 9},
        {0, -1, -1},
        {24, -1, -1},
        {25, -1, -1},
        {32, 10, 10},  // a free cell is its own access cell
        {54, 10, 10},
    };
    for (const Case& c : cases) {
        ScenarioBuilder b;
        b.rect(9, 9, 11, 11, 32).cell(10, 10, c.code);
        Bound g(b);
        EXPECT_EQ(accessCellOf(g.game, 10, 10), Cell(c.x, c.y)) << "code " << c.code;
    }
    // A face or fixture opening onto another wall is used from nowhere.
    for (int code : {5, 18}) {
        Bound g(ScenarioBuilder().rect(9, 9, 11, 11, 32).cell(10, 10, code).cell(10, 9, 0));
        EXPECT_EQ(accessCellOf(g.game, 10, 10), Cell(-1, -1)) << code;
    }
}

TEST(MazeMap, FindAccessCellForObjectsUsedFromBeside) {
    // South, east, north, west: the first free neighbour.
    struct Case {
        const char* rows[3];
        int x, y;
    } cases[] = {
        {{"...", ".O.", "..."}, 1, 2},
        {{"...", ".O.", ".#."}, 2, 1},
        {{"...", ".O#", ".#."}, 1, 0},
        {{"###", ".O#", ".#."}, 0, 1},
        {{"###", "#O#", "#X#"}, -1, -1},  // all solid: stays on itself, which is solid
    };
    for (const Case& c : cases) {
        Bound g(ScenarioBuilder().rows(10, 10, {c.rows[0], c.rows[1], c.rows[2]}));
        EXPECT_EQ(accessCellOf(g.game, 11, 11), Cell(c.x == -1 ? -1 : 10 + c.x, c.y == -1 ? -1 : 10 + c.y))
            << c.rows[0] << "/" << c.rows[1] << "/" << c.rows[2];
    }
    // At the west edge the neighbour beyond the grid is never taken, even
    // when the byte there (the last cell of the row above) is free.
    Bound edge(ScenarioBuilder().cell(0, 5, 46).cell(63, 4, 32));
    EXPECT_EQ(accessCellOf(edge.game, 0, 5), Cell(-1, -1));
    Bound edgeFree(ScenarioBuilder().cell(0, 5, 46).cell(63, 4, 32).cell(0, 4, 32));
    EXPECT_EQ(accessCellOf(edgeFree.game, 0, 5), Cell(0, 4));
}

TEST(MazeMap, FixturesOnTheEdgeFacingOutwardReadBeyondIt) {
    // A fixture in column 0 opening west reads the byte before its own, the
    // last cell of the row above, and answers a cell off the grid that
    // callers tell apart with isInMaze.
    Bound free(ScenarioBuilder().cell(0, 5, 19).cell(63, 4, 32));
    const Cell beyond = accessCellOf(free.game, 0, 5);
    EXPECT_EQ(beyond, Cell(-1, 5));
    EXPECT_FALSE(isInMaze(beyond.first, beyond.second));
    // A wall face on row 0 facing north reads the bytes before the map (the
    // end of the switch door table), a fixture on the last row opening south
    // the bytes after it.
    Bound edges(ScenarioBuilder().cell(7, 0, 1).cell(7, 31, 16).poke(kMazeMap - kMazeWidth + 7, 0));
    EXPECT_EQ(accessCellOf(edges.game, 7, 0), Cell(-1, -1));
    EXPECT_EQ(accessCellOf(edges.game, 7, 31), Cell(-1, -1));
    Bound freeBeyond(ScenarioBuilder()
                         .cell(7, 0, 1)
                         .cell(7, 31, 16)
                         .poke(kMazeMap - kMazeWidth + 7, 32)
                         .poke(kMazeMap + kMazeCells + 7, 32));
    EXPECT_EQ(accessCellOf(freeBeyond.game, 7, 0), Cell(7, -1));
    EXPECT_EQ(accessCellOf(freeBeyond.game, 7, 31), Cell(7, 32));
}

TEST(MazeMap, StepFacingAndCellInFront) {
    const int dx[4] = {0, 1, 0, -1};
    const int dy[4] = {1, 0, -1, 0};
    for (int side = 0; side < 4; ++side) {
        Bound g(ScenarioBuilder().cell(10, 10, 16 + side));
        int x = 10;
        int y = 10;
        g.game.stepFacing(x, y);
        EXPECT_EQ(x, 10 + dx[side]) << side;
        EXPECT_EQ(y, 10 + dy[side]) << side;
    }

    struct Case {
        int px, py;
        Facing facing;
        int x, y;
    } cases[] = {
        {0, 5, Facing::West, -1, 5},
        {0, 5, Facing::East, 1, 5},
        {4, 0, Facing::North, 4, -1},
        {4, 31, Facing::South, 4, 32},
    };
    for (const Case& c : cases) {
        Bound g(ScenarioBuilder().party(c.px, c.py, c.facing));
        int x = 0;
        int y = 0;
        g.game.getCellInFront(x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(MazeMap, SnapToLiftCell) {
    struct Case {
        const char* rows[3];
        int x, y;  // relative to the centre
    } cases[] = {
        {{".L.", "L.L", ".L."}, 0, 1},  // south first
        {{".L.", "L.L", "..."}, 1, 0},  // then east
        {{".L.", "L..", "..."}, 0, -1},
        {{"...", "L..", "..."}, -1, 0},
        {{"...", ".L.", "..."}, 0, 0},  // the cell itself is not looked at
    };
    for (const Case& c : cases) {
        Bound g(ScenarioBuilder().rows(10, 10, {c.rows[0], c.rows[1], c.rows[2]}));
        int x = 11;
        int y = 11;
        g.game.snapToLiftCell(x, y);
        EXPECT_EQ(x, 11 + c.x);
        EXPECT_EQ(y, 11 + c.y);
    }
    Bound code55(ScenarioBuilder().cell(11, 12, 0x80 | 55));
    int x = 11;
    int y = 11;
    code55.game.snapToLiftCell(x, y);
    EXPECT_EQ(y, 12);
    // Off-grid neighbours are skipped.
    Bound edge(ScenarioBuilder().cell(63, 4, 54));
    x = 0;
    y = 5;
    edge.game.snapToLiftCell(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 5);
}

TEST(MazeMap, LiftShafts) {
    std::vector<LevelSpan> shafts;
    {
        Bound g(threeLevels().liftStop(5, 5).liftStop(21, 5));
        g.game.collectLiftShafts(shafts);
        ASSERT_EQ(shafts.size(), 1u);
        EXPECT_EQ(shafts[0], (LevelSpan{5, 5, 2}));
    }
    {
        Bound g(threeLevels().liftStop(5, 5).liftGap().liftStop(21, 5));
        g.game.collectLiftShafts(shafts);
        ASSERT_EQ(shafts.size(), 2u);
        EXPECT_EQ(shafts[0], (LevelSpan{5, 5, 1}));
        EXPECT_EQ(shafts[1], (LevelSpan{21, 5, 1}));
    }
    {
        // Stops recorded beside the lift cells snap onto them; a stop that is
        // not one level above the previous starts a new shaft; a gap with
        // only its y byte at 64 counts as a gap too.
        Bound g(threeLevels()
                    .cell(5, 6, 54)
                    .cell(22, 6, 55)
                    .cell(37, 6, 54)
                    .liftStop(5, 5)   // snaps south to (5, 6)
                    .liftStop(21, 6)  // snaps east to (22, 6): not above (5, 6)
                    .liftStop(38, 6)  // snaps west to (37, 6): not above (22, 6)
                    .liftStop(2, 2)
                    .liftStop(18, 2)
                    .liftStop(1, 64)
                    .liftStop(34, 2)
                    .liftStop(40, 40));
        g.game.collectLiftShafts(shafts);
        ASSERT_EQ(shafts.size(), 6u);
        EXPECT_EQ(shafts[0], (LevelSpan{5, 6, 1}));
        EXPECT_EQ(shafts[1], (LevelSpan{22, 6, 1}));
        EXPECT_EQ(shafts[2], (LevelSpan{37, 6, 1}));
        EXPECT_EQ(shafts[3], (LevelSpan{2, 2, 2}));
        EXPECT_EQ(shafts[4], (LevelSpan{34, 2, 1}));
        EXPECT_EQ(shafts[5], (LevelSpan{40, 40, 1}));
    }
    {
        // A shaft through three levels whose stops all snap to lift cells.
        Bound g(threeLevels().cell(5, 6, 54).cell(21, 6, 54).cell(37, 6, 55).liftStop(5, 5).liftStop(21, 7).liftStop(
            36, 6));
        g.game.collectLiftShafts(shafts);
        ASSERT_EQ(shafts.size(), 1u);
        EXPECT_EQ(shafts[0], (LevelSpan{5, 6, 3}));

        LevelSpan span;
        for (int x : {5, 21, 37}) {
            g.game.measureLiftShaft(span, x, 6);
            EXPECT_EQ(span, (LevelSpan{5, 6, 3})) << x;
            g.game.measureConnector(span, x, 6);
            EXPECT_EQ(span, (LevelSpan{5, 6, 3})) << x;
        }
        g.game.measureLiftShaft(span, 5, 5);  // the table's own cell is not a stop
        EXPECT_EQ(span, (LevelSpan{5, 5, 1}));
    }
}

TEST(MazeMap, MeasureConnector) {
    // Bottom at (5, 5) on level 1, middle at (21, 5), top at (37, 5).
    Bound g(threeLevels().cell(5, 5, 51).cell(21, 5, 50).cell(37, 5, 48).cell(6, 5, 53).cell(22, 5, 49).cell(8, 5, 32));
    struct Case {
        int x, y;
        LevelSpan span;
    } cases[] = {
        {21, 5, {5, 5, 3}},   // middle piece: down to the bottom, up to the top
        {37, 5, {21, 5, 2}},  // a top end reaches one level down
        {22, 5, {6, 5, 2}},
        {5, 5, {5, 5, 2}},  // a bottom end reaches one level up
        {6, 5, {6, 5, 2}},
        {8, 5, {8, 5, 1}},
    };
    for (const Case& c : cases) {
        LevelSpan span{-7, -7, -7};
        g.game.measureConnector(span, c.x, c.y);
        EXPECT_EQ(span, c.span) << c.x << "," << c.y;
    }
}

TEST(MazeMap, ConnectorWalksEndOnCyclicLevels) {
    // Level offsets of zero leave a middle piece on itself: the walks still
    // end.
    Bound g(ScenarioBuilder().levelBlock(0, 0, 2).cell(4, 4, 50));
    LevelSpan span;
    g.game.measureConnector(span, 4, 4);
    EXPECT_EQ(span.x, 4);
    EXPECT_EQ(span.y, 4);
    EXPECT_EQ(span.count, 1 + 4 + 4) << "four steps down, four steps up";
}

TEST(MazeMap, AnswersStayInsideTheSnapshotOffTheGrid) {
    // Every byte 0xFF: the tables are full of 0xFF, the cells too.
    std::vector<std::uint8_t> ram(kSnapshotSize, 0xFF);
    GameState game;
    game.attach(ram.data());
    for (int c : {-1, 0, 63, 64, 255, -255, 100000, -100000}) {
        EXPECT_EQ(game.getLevel(c, c), 0xFF);
        int x = c;
        int y = c;
        game.findAccessCell(x, y);
        x = c;
        y = c;
        game.stepUpLevel(x, y);
        game.stepDownLevel(x, y);
        game.stepFacing(x, y);
        game.snapToLiftCell(x, y);
        LevelSpan span;
        game.measureConnector(span, c, c);
        game.isUnexplored(c, c);
    }
    std::vector<LevelSpan> shafts;
    game.collectLiftShafts(shafts);
    EXPECT_TRUE(shafts.empty());
    int x = 0;
    int y = 0;
    game.getCellInFront(x, y);
    EXPECT_EQ(x, 65536) << "stored facing 255 is east";
    EXPECT_EQ(y, 65535);
}

}  // namespace
}  // namespace overseer
