/*
 * Checks the RAM images ScenarioBuilder makes, mostly by reading them back through GameState. A
 * typical test chains setters, calls build(), attaches a GameState to the bytes and compares what
 * its getters return with what was set, so a layout error in either class shows up as a mismatch.
 * Since a mistake shared by both would cancel out, the last test compares raw table bytes instead.
 * Other tests cover saving to disk and the exceptions for bad characters, bad coordinates and full
 * tables.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "game/GameLayout.h"
#include "game/GameState.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer {
namespace {

using namespace layout;

TEST(ScenarioBuilder, FreshImageIsARunningEmptyIndoorArea) {
    const auto ram = ScenarioBuilder().build();
    // GameState gets only a pointer, without a length, so a wrong size has to stop the test before
    // anything is read through it.
    ASSERT_EQ(ram.size(), kSnapshotSize);
    GameState game;
    game.attach(ram.data());
    EXPECT_TRUE(game.detectGame());
    EXPECT_EQ(game.getLocationKind(), Indoor);
    for (int i = 0; i < game.getDoorCount(); ++i) {
        EXPECT_FALSE(game.isDoorValid(i));
        EXPECT_FALSE(game.isBarrierValid(i));
    }
    for (int i = 0; i < game.getSwitchDoorCount(); ++i) EXPECT_FALSE(game.isSwitchDoorValid(i));
    for (int i = 0; i < game.getPanelCount(); ++i) {
        EXPECT_FALSE(game.isTerminalValid(i));
        EXPECT_FALSE(game.isCodePanelValid(i));
    }
    for (int i = 0; i < game.getPostCount(); ++i) EXPECT_FALSE(game.isPostValid(i));
    for (int i = 0; i < game.getWallMarkCount(); ++i) EXPECT_FALSE(game.isWallMarkKind0(i) || game.isWallMarkKind1(i));
    // Piles and carriers are walked as records rather than by index, so an invalid first record
    // means an empty list.
    EXPECT_FALSE(game.isPileValid(game.firstRecord()));
    EXPECT_FALSE(game.isCarrierValid(game.firstRecord()));
    std::vector<LevelSpan> shafts;
    game.collectLiftShafts(shafts);
    EXPECT_TRUE(shafts.empty());
}

TEST(ScenarioBuilder, AsciiRowsGoThroughTheLegend) {
    ScenarioBuilder b;
    b.legend('k', 101).rows(10, 5, {"#.v", ">k<", "^ L"});
    const auto ram = b.build();
    GameState game;
    game.attach(ram.data());
    // Indexed as [y][x]. '.' and the space both give 32, and 'k' gives 101 only because of the
    // legend() call above.
    const int expected[3][3] = {{0, 32, 16}, {17, 101, 19}, {18, 32, 54}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(game.getCell(10 + x, 5 + y), expected[y][x]) << x << "," << y;
    EXPECT_THROW(b.rows(0, 0, {"?"}), std::invalid_argument);
    // Rows running off the grid are clipped, not wrapped onto the next row.
    b.rows(62, 0, {"...."});
    const auto clipped = b.build();
    // The grid is 64 cells wide, so only x 62 and 63 of the four cells fit. Offset 64 is the first
    // cell of row 1, which would hold 32 had the row wrapped.
    EXPECT_EQ(clipped[kMazeMap + 64], 0);
}

TEST(ScenarioBuilder, ExploredCellsAndParty) {
    const auto ram = ScenarioBuilder().explored(2, 3).party(7, 8, Facing::South).build();
    GameState game;
    game.attach(ram.data());
    EXPECT_FALSE(game.isUnexplored(2, 3));
    // The mirrored cell must stay unexplored, which catches swapped x and y.
    EXPECT_TRUE(game.isUnexplored(3, 2));
    int x = 0;
    int y = 0;
    game.getPartyPosition(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(game.getPartyFacing(), 3);
}

TEST(ScenarioBuilder, CodeWordForFindsTheOrder) {
    // 0x2103 (index 0) presses 2, 1, 0, 3.
    EXPECT_EQ(ScenarioBuilder::codeWordFor(2, 1, 0, 3), 0x0000);
    // The order's index sits above the low four bits, so index 9 becomes 0x90. An order that
    // repeats a button has no index and gives -1.
    EXPECT_EQ(ScenarioBuilder::codeWordFor(3, 2, 1, 0), 9 << 4);  // 0x3210
    EXPECT_EQ(ScenarioBuilder::codeWordFor(0, 0, 0, 0), -1);
}

TEST(ScenarioBuilder, SavesTheImage) {
    const std::string path = testing::TempDir() + "scenario_save_test.ram";
    ScenarioBuilder b;
    b.mission(4);
    ASSERT_TRUE(b.save(path));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, b.build());
    std::remove(path.c_str());
    EXPECT_FALSE(b.save("/nonexistent-dir/x.ram"));
}

TEST(ScenarioBuilder, OverfullTablesThrow) {
    ScenarioBuilder b;
    // Fills every post slot, so the next post is the first one without room.
    for (int i = 0; i < kPostCount; ++i) b.post(i + 1, 1);
    EXPECT_THROW(b.post(9, 9), std::length_error);
    // A single cell off the grid throws, whereas rows() clips.
    EXPECT_THROW(b.cell(64, 0, 1), std::out_of_range);
    ScenarioBuilder piles;
    std::vector<ItemRef> many(600, ItemRef{1, 1});
    EXPECT_THROW(piles.pile(1, 1, many), std::length_error);
}

}  // namespace
}  // namespace overseer

namespace overseer {
namespace {

TEST(ScenarioBuilderRoundTrip, EveryTableReadsBackThroughGameState) {
    ScenarioBuilder b;
    b.mission(7).planet(-3).score(99).baseMode(1).party(4, 5, Facing::West);
    b.levelBlock(1, 0, 2).levelOffset(1, 16, 0);
    // The gap splits the stops into two shafts: (3, 3) and (19, 3) read back as one span of 2
    // starting at the first stop, and (40, 20) as a span of 1.
    b.liftStop(3, 3).liftStop(19, 3).liftGap().liftStop(40, 20);
    b.door(1, 2, 3, 4, 500, 3).door(5, 6, 7, 8, 0, 1, true);
    b.barrier(9, 10, 11, 12);
    // The optional last pair is the trap's cell; the first switch door leaves it out and must read
    // back as having no trap.
    b.switchDoor(13, 14, 15, 16).switchDoor(17, 18, 19, 20, 21, 22);
    b.terminal(23, 24, 25, 26);
    b.post(27, 28);
    b.wallMark(29, 30, 1);
    b.codePanel(31, 1, ScenarioBuilder::codeWordFor(0, 1, 2, 3));
    b.pile(2, 3, {{92, 500}}).carrier(4, 4, {101, 0});
    const auto ram = b.build();
    GameState g;
    g.attach(ram.data());

    EXPECT_EQ(g.getMission(), 7);
    EXPECT_EQ(g.getPlanet(), -3);
    EXPECT_EQ(g.getScore(), 99u);
    EXPECT_EQ(g.getBaseMode(), 1);
    EXPECT_EQ(g.getPartyFacing(), 2);
    EXPECT_EQ(g.getLevel(20, 0), 2);

    std::vector<LevelSpan> shafts;
    g.collectLiftShafts(shafts);
    EXPECT_EQ(shafts, (std::vector<LevelSpan>{{3, 3, 2}, {40, 20, 1}}));

    int a = 0, c = 0, d = 0, e = 0;
    ASSERT_TRUE(g.isDoorValid(0) && g.isDoorValid(1));
    // Two doors were added, so index 2 is the first unused entry.
    EXPECT_FALSE(g.isDoorValid(2));
    g.getDoor(0, a, c, d, e);
    EXPECT_EQ((std::vector<int>{a, c, d, e}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(g.getDoorKeyId(0), 500);
    EXPECT_EQ(g.getDoorKeyMode(0), 3);
    EXPECT_FALSE(g.isDoorOpen(0));
    EXPECT_EQ(g.getDoorKeyMode(1), 1);
    EXPECT_TRUE(g.isDoorOpen(1));
    g.getBarrier(0, a, c, d, e);
    EXPECT_EQ((std::vector<int>{a, c, d, e}), (std::vector<int>{9, 10, 11, 12}));
    EXPECT_TRUE(g.hasNoTrap(0));
    EXPECT_FALSE(g.hasNoTrap(1));
    g.getSwitchDoorCell(1, a, c);
    g.getSwitchDoorSwitch(1, d, e);
    EXPECT_EQ((std::vector<int>{a, c, d, e}), (std::vector<int>{17, 18, 19, 20}));
    g.getSwitchDoorTrap(1, a, c);
    EXPECT_EQ((std::vector<int>{a, c}), (std::vector<int>{21, 22}));
    g.getTerminal(0, a, c, d, e);
    // getTerminal() returns the two pairs in the opposite order to terminal(): 25, 26 come first,
    // then 23, 24.
    EXPECT_EQ((std::vector<int>{a, c, d, e}), (std::vector<int>{25, 26, 23, 24}));
    EXPECT_TRUE(g.isPostValid(0));
    EXPECT_FALSE(g.isPostValid(1));
    g.getPost(0, a, c);
    EXPECT_EQ((std::vector<int>{a, c}), (std::vector<int>{27, 28}));
    EXPECT_TRUE(g.isWallMarkKind1(0));
    EXPECT_TRUE(g.isCodePanelValid(0));
    // The order 0, 1, 2, 3 packed two bits each, first press lowest: 0 + (1 << 2) + (2 << 4) + (3
    // << 6) = 0xE4.
    EXPECT_EQ(g.getCodePanelCode(0), 0xE4);

    g.findItem(a, c, 92, 500, false);
    EXPECT_EQ((std::vector<int>{a, c}), (std::vector<int>{2, 3}));
    // Item 101 was given to the carrier, so the search must cover carriers as well as piles and
    // return the carrier's cell.
    g.findItem(a, c, 101, 0, false);
    EXPECT_EQ((std::vector<int>{a, c}), (std::vector<int>{4, 4}));
}

TEST(ScenarioBuilderRoundTrip, LaysTheGamesBytes) {
    const auto ram = ScenarioBuilder().door(1, 2, 3, 4, 0x0102, 2, true).pile(5, 6, {{92, 0x0304}}).build();
    const std::vector<std::uint8_t> door(ram.begin() + kDoorTable, ram.begin() + kDoorTable + kDoorSize);
    // Key id 0x0102 is stored high byte first and so yields 1, 2, the same bytes as the first
    // coordinate pair.
    EXPECT_EQ(door, (std::vector<std::uint8_t>{1, 2, 1, 2, 0, 0, 3, 4, 0x22, 0x00}));
    const std::vector<std::uint8_t> pile(ram.begin() + kPileList, ram.begin() + kPileList + 12);
    // The pile takes eight bytes: cell 5, 6, then 0, 8, which matches that size, then item 92 with
    // 0x0304 high byte first and a zero. The last four bytes are there although no carrier was
    // added.
    EXPECT_EQ(pile, (std::vector<std::uint8_t>{5, 6, 0, 8, 92, 3, 4, 0, 0x88, 0x82, 0x88, 0x81}));
    EXPECT_EQ(ram[kDoorTable + kDoorSize], 0xFF) << "unused door entries are 0xFF";
}

}  // namespace
}  // namespace overseer
