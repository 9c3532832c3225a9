/*
 * Checks how GameState decodes its tables of doors, barriers, switch doors, terminals, posts, code
 * panels and wall marks from a RAM image. A scenario lays out entries with ScenarioBuilder and may
 * overwrite single bytes with poke to reach an edge value. Bound then builds the image and
 * attaches a game state to it, so changes to the builder have to come before Bound. Getters also
 * answer for unused entries, which is why validity is asked separately from the fields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/CodeOrders.h"
#include "game/GameLayout.h"
#include "game/GameState.h"
#include "game/GameTestSupport.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer {
namespace {

using namespace layout;

using testing::Bound;

TEST(Fixtures, Counts) {
    GameState game;
    // No image is attached here, so the counts are table sizes and not numbers of entries in use.
    EXPECT_EQ(game.getDoorCount(), 32);
    EXPECT_EQ(game.getSwitchDoorCount(), 16);
    EXPECT_EQ(game.getPanelCount(), 8);
    EXPECT_EQ(game.getPostCount(), 4);
    EXPECT_EQ(game.getWallMarkCount(), 100);
}

TEST(Fixtures, DoorsFieldsAndInUseRule) {
    ScenarioBuilder b;
    b.door(10, 11, 12, 13, 0x1234, 0, true)      // open, mode 0
        .doorFlags(63, 1, 2, 3, 0xFFFF, 0x0300)  // shut, clipboard kind 93
        .doorFlags(5, 6, 7, 8, 9, 0xDCFF)        // every other bit set
        .door(1, 1, 1, 2, 42, 2);
    // The builder filled entries 0 to 3, so this is the first unused one. Its lock x becomes 64,
    // one past the last column; with entry 1 at 63, the limit is tested from both sides.
    b.poke(kDoorTable + 4 * kDoorSize, 64);  // lock x 64: not in use
    Bound g(b);
    int lx = 0, ly = 0, dx = 0, dy = 0;
    EXPECT_TRUE(g.game.isDoorValid(0));
    g.game.getDoor(0, lx, ly, dx, dy);
    EXPECT_EQ(lx, 10);
    EXPECT_EQ(ly, 11);
    EXPECT_EQ(dx, 12);
    EXPECT_EQ(dy, 13);
    EXPECT_EQ(g.game.getDoorKeyId(0), 0x1234);
    EXPECT_TRUE(g.game.isDoorOpen(0));
    EXPECT_EQ(g.game.getDoorKeyMode(0), 0);

    EXPECT_TRUE(g.game.isDoorValid(1)) << "lock x 63 is in use";
    EXPECT_EQ(g.game.getDoorKeyId(1), 0xFFFF);
    EXPECT_FALSE(g.game.isDoorOpen(1));
    EXPECT_EQ(g.game.getDoorKeyMode(1), 3);

    // 0xDCFF leaves just the bits 0x2300 clear. 0x0300 is the key mode, as entry 1 shows by giving
    // 3, so 0x2000 is the bit left to say open. The set bits around them must not leak into either
    // answer.
    EXPECT_FALSE(g.game.isDoorOpen(2));
    EXPECT_EQ(g.game.getDoorKeyMode(2), 0);

    EXPECT_EQ(g.game.getDoorKeyMode(3), 2);
    EXPECT_FALSE(g.game.isDoorValid(4));
    EXPECT_FALSE(g.game.isDoorValid(31)) << "unused entries are 0xFF";
}

TEST(Fixtures, BarriersSwitchDoorsAndTerminals) {
    ScenarioBuilder b;
    b.barrier(1, 2, 3, 4).switchDoor(10, 11, 12, 13).switchDoor(20, 21, 22, 23, 63, 5).terminal(30, 31, 32, 33);
    b.poke(kSwitchDoorTable, 64);  // switch door 0: trap x 64, no trap
    // Entry 2 gets the opposite mix: trap x 0, which counts as a trap, and 64 at offset 2, the
    // door cell's x. It has to be invalid although its trap is in range.
    b.poke(kSwitchDoorTable + 2 * kSwitchDoorSize, 0).poke(kSwitchDoorTable + 2 * kSwitchDoorSize + 2, 64);
    Bound g(b);
    int a = 0, c = 0, d = 0, e = 0;
    EXPECT_TRUE(g.game.isBarrierValid(0));
    EXPECT_FALSE(g.game.isBarrierValid(1));
    g.game.getBarrier(0, a, c, d, e);
    EXPECT_EQ((std::vector<int>{a, c, d, e}), (std::vector<int>{1, 2, 3, 4}));

    EXPECT_TRUE(g.game.isSwitchDoorValid(0));
    EXPECT_TRUE(g.game.hasNoTrap(0));
    g.game.getSwitchDoorCell(0, a, c);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(c, 11);
    g.game.getSwitchDoorSwitch(0, a, c);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(c, 13);
    EXPECT_TRUE(g.game.isSwitchDoorValid(1));
    EXPECT_FALSE(g.game.hasNoTrap(1)) << "trap x 63 is a trap";
    g.game.getSwitchDoorTrap(1, a, c);
    EXPECT_EQ(a, 63);
    EXPECT_EQ(c, 5);
    EXPECT_FALSE(g.game.isSwitchDoorValid(2)) << "the door cell's x byte decides";
    EXPECT_FALSE(g.game.hasNoTrap(2));
    EXPECT_FALSE(g.game.isSwitchDoorValid(3));

    EXPECT_TRUE(g.game.isTerminalValid(0));
    EXPECT_FALSE(g.game.isTerminalValid(1));
    // The builder was given (30, 31) first, so the getter's outputs are not in the order of the
    // builder's arguments.
    g.game.getTerminal(0, a, c, d, e);
    EXPECT_EQ((std::vector<int>{a, c, d, e}), (std::vector<int>{32, 33, 30, 31})) << "guarded cell first";
}

TEST(Fixtures, PostsAtTheOrigin) {
    struct Case {
        int origin;  // map byte of cell (0, 0)
        // An entry left empty also lies at (0, 0), so the map byte there decides. The whole byte
        // has to be 46: with bit 7 set it is 174 and the post is refused, unlike code panels and
        // wall marks, where that bit is ignored.
        bool valid;
    } cases[] = {{46, true}, {0x80 | 46, false}, {0, false}, {47, false}};
    for (const Case& c : cases) {
        ScenarioBuilder b;
        b.post(0, 0).post(0, 0).cell(0, 0, c.origin);
        Bound g(b);
        EXPECT_EQ(g.game.isPostValid(0), c.valid) << c.origin;
    }
}

TEST(Fixtures, CodePanelsAtTheOrigin) {
    // Which origin bytes hold a code panel ('#'), 16 a row from 0x00 to 0xFF.
    const char* const none = "................";
    // Columns 2, 4, 10 and 12 are the bytes whose low three bits are 2 or 4. The rows using this
    // pattern are 0x40 to 0x5F, with and without bit 7: 0xC2 is row 12, column 2, and valid just
    // as 0x42 is.
    const char* const some = "..#.#.....#.#...";
    const char* const panels[16] = {
        none, none, none, none, some, some, none, none, none, none, none, none, some, some, none, none};
    for (int origin = 0; origin < 256; ++origin) {
        const bool valid = panels[origin / 16][origin % 16] == '#';
        ScenarioBuilder b;
        b.cell(0, 0, origin);
        Bound g(b);
        EXPECT_EQ(g.game.isCodePanelValid(0), valid) << origin;
    }
    // Entry 3 was not placed and so still lies at the origin; it has to consult the same map byte
    // as entry 0.
    for (int origin : {0x42, 0x4A, 0x52, 0x5A, 0x44, 0x4C, 0x54, 0x5C, 0xC2, 0xDC}) {
        Bound g(ScenarioBuilder().cell(0, 0, origin));
        EXPECT_TRUE(g.game.isCodePanelValid(3)) << origin;
    }
}

// Two posts or code panels on the edges, away from the origin: both valid,
// the third entry (left at the origin) not, and the second reads back.
TEST(Fixtures, PostsAndCodePanelsOffTheOrigin) {
    struct Case {
        const char* kind;
        ScenarioBuilder scenario;  // entries 0 and 1 at (0, far) and (far, 0)
        int far;
        // Posts and code panels have methods of the same signatures, so member pointers let one
        // loop body check both.
        bool (GameState::*valid)(int) const;
        void (GameState::*get)(int, int&, int&) const;
    } cases[] = {
        {"posts", ScenarioBuilder().post(0, 5).post(5, 0), 5, &GameState::isPostValid, &GameState::getPost},
        {"code panels",
         ScenarioBuilder().codePanel(0, 9, 0).codePanel(9, 0, 0),
         9,
         &GameState::isCodePanelValid,
         &GameState::getCodePanel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Bound g(c.scenario);
        EXPECT_TRUE((g.game.*c.valid)(0));
        EXPECT_TRUE((g.game.*c.valid)(1));
        EXPECT_FALSE((g.game.*c.valid)(2));
        int x = 0, y = 0;
        (g.game.*c.get)(1, x, y);
        EXPECT_EQ(x, c.far);
        EXPECT_EQ(y, 0);
    }
}

TEST(Fixtures, CodePanelCodes) {
    struct Case {
        // Bits 4 to 8 are the index into CodeOrders: 0x0150 >> 4 is 21.
        int word;
        // Two bits for each button, the first one lowest: 0xC6 is 11 00 01 10, read from the right
        // as 2, 1, 0, 3.
        int code;
    } cases[] = {
        {0x0000, 0xC6},  // 0x2103: buttons 2, 1, 0, 3
        {0x000F, 0xC6},  // bits 0..3 play no part
        {0xFE00, 0xC6},  // nor bits 9..15
        {0x0090, 0x1B},  // 0x3210: buttons 3, 2, 1, 0
        {0x00E0, 0xE4},  // 0x0123: buttons 0, 1, 2, 3
        {0x00F0, 0x27},  // 0x3120: buttons 3, 1, 2, 0
        {0x0150, 0x27},  // index 21 holds the same order
        {0x0180, 0},     // indexes 24..31 select no order
        {0x01F0, 0},
    };
    for (const Case& c : cases) {
        Bound g(ScenarioBuilder().codePanel(3, 4, c.word));
        EXPECT_EQ(g.game.getCodePanelCode(0), c.code) << std::hex << c.word;
    }
    // Every code an order gives is a permutation of the four buttons, and the
    // builder finds the word for it again.
    for (int index = 0; index < 24; ++index) {
        Bound g(ScenarioBuilder().codePanel(3, 4, index << 4));
        const int code = g.game.getCodePanelCode(0);
        const int order[4] = {code & 3, (code >> 2) & 3, (code >> 4) & 3, (code >> 6) & 3};
        // Each button sets its own bit, so 1 + 2 + 4 + 8 = 15 comes out only when all four differ;
        // a repeated button would leave a bit clear.
        EXPECT_EQ((1 << order[0]) | (1 << order[1]) | (1 << order[2]) | (1 << order[3]), 15) << index;
        const int word = ScenarioBuilder::codeWordFor(order[0], order[1], order[2], order[3]);
        // The orders are compared and not the indexes, because an order can stand in the table
        // twice: indexes 15 and 21 both give code 0x27, and codeWordFor returns one word for it.
        EXPECT_EQ(CodeOrders[word >> 4], CodeOrders[index]) << index;
    }
}

TEST(Fixtures, WallMarks) {
    ScenarioBuilder b;
    // Codes 15 and 16 sit on either side of the limit. The last cell's byte is 131, which passes
    // only because bit 7 is dropped first, leaving code 3.
    b.cell(5, 5, 4).cell(6, 5, 16).cell(7, 5, 15).cell(8, 5, 0x80 | 3);
    b.wallMark(5, 5, 0).wallMark(6, 5, 0).wallMark(7, 5, 1).wallMark(8, 5, 2);
    Bound g(b);
    EXPECT_TRUE(g.game.isWallMarkValid(0));
    EXPECT_FALSE(g.game.isWallMarkValid(1)) << "a mark on a cell of code 16 or more is not valid";
    EXPECT_TRUE(g.game.isWallMarkValid(2));
    EXPECT_TRUE(g.game.isWallMarkValid(3));
    EXPECT_TRUE(g.game.isWallMarkKind0(0));
    EXPECT_FALSE(g.game.isWallMarkKind1(0));
    EXPECT_TRUE(g.game.isWallMarkKind1(2));
    // Mark 3 was stored with kind 2, so it is valid yet neither kind 0 nor kind 1; one answer
    // can't be inferred from the other.
    EXPECT_FALSE(g.game.isWallMarkKind0(3));
    EXPECT_FALSE(g.game.isWallMarkKind1(3));
    int x = 0, y = 0;
    g.game.getWallMark(2, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 5);
}

TEST(Fixtures, TablesFullOf0xFF) {
    std::vector<std::uint8_t> ram(kSnapshotSize, 0xFF);
    GameState game;
    game.attach(ram.data());
    int a = 0, b = 0, c = 0, d = 0;
    for (int i = 0; i < game.getDoorCount(); ++i) {
        EXPECT_FALSE(game.isDoorValid(i));
        EXPECT_FALSE(game.isBarrierValid(i));
        game.getDoor(i, a, b, c, d);
        EXPECT_EQ(a, 255);
    }
    for (int i = 0; i < game.getSwitchDoorCount(); ++i) {
        EXPECT_FALSE(game.isSwitchDoorValid(i));
        // Trap x 255 is above 63, so an unused entry reads as having no trap too. The answer has
        // meaning only once isSwitchDoorValid has said yes.
        EXPECT_TRUE(game.hasNoTrap(i));
    }
    for (int i = 0; i < game.getPanelCount(); ++i) {
        EXPECT_FALSE(game.isTerminalValid(i));
        // Valid does not mean on the grid here, so a position still needs isInMaze before it is
        // used as a cell.
        EXPECT_TRUE(game.isCodePanelValid(i)) << "(255, 255) is not (0, 0)";
        game.getCodePanel(i, a, b);
        EXPECT_FALSE(isInMaze(a, b));
        EXPECT_EQ(game.getCodePanelCode(i), 0) << "word 0xFFFF selects index 31";
    }
    for (int i = 0; i < game.getWallMarkCount(); ++i) {
        game.getWallMark(i, a, b);
        EXPECT_FALSE(isInMaze(a, b));
        EXPECT_FALSE(game.isWallMarkValid(i)) << "cell (255, 255) reads code 0x7F";
    }
    // Indexes are not range-tested; far ones still read inside the snapshot.
    for (int i : {-1000000, -1, 32, 1000000, 2147483647}) {
        game.isDoorValid(i);
        game.getDoor(i, a, b, c, d);
        game.getCodePanelCode(i);
        game.isWallMarkValid(i);
        game.isPostValid(i);
    }
}

}  // namespace
}  // namespace overseer
