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

TEST(ScenarioBuilder, FreshImageIsARunningEmptyIndoorArea)
{
    const auto ram = ScenarioBuilder().build();
    ASSERT_EQ(ram.size(), kSnapshotSize);
    GameState game;
    game.attach(ram.data());
    EXPECT_TRUE(game.detectGame());
    EXPECT_EQ(game.getLocationKind(), Indoor);
    for (int i = 0; i < game.getDoorCount(); ++i) {
        EXPECT_FALSE(game.isDoorValid(i));
        EXPECT_FALSE(game.isBarrierValid(i));
    }
    for (int i = 0; i < game.getSwitchDoorCount(); ++i)
        EXPECT_FALSE(game.isSwitchDoorValid(i));
    for (int i = 0; i < game.getPanelCount(); ++i) {
        EXPECT_FALSE(game.isTerminalValid(i));
        EXPECT_FALSE(game.isCodePanelValid(i));
    }
    for (int i = 0; i < game.getPostCount(); ++i)
        EXPECT_FALSE(game.isPostValid(i));
    for (int i = 0; i < game.getWallMarkCount(); ++i)
        EXPECT_FALSE(game.isWallMarkKind0(i) || game.isWallMarkKind1(i));
    EXPECT_FALSE(game.isPileValid(game.firstRecord()));
    EXPECT_FALSE(game.isCarrierValid(game.firstRecord()));
    std::vector<LevelSpan> shafts;
    game.collectLiftShafts(shafts);
    EXPECT_TRUE(shafts.empty());
}

TEST(ScenarioBuilder, AsciiRowsGoThroughTheLegend)
{
    ScenarioBuilder b;
    b.legend('k', 101).rows(10, 5, {"#.v", ">k<", "^ L"});
    const auto ram = b.build();
    GameState game;
    game.attach(ram.data());
    const int expected[3][3] = {{0, 32, 16}, {17, 101, 19}, {18, 32, 54}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(game.getCell(10 + x, 5 + y), expected[y][x]) << x << "," << y;
    EXPECT_THROW(b.rows(0, 0, {"?"}), std::invalid_argument);
    // Rows running off the grid are clipped, not wrapped onto the next row.
    b.rows(62, 0, {"...."});
    const auto clipped = b.build();
    EXPECT_EQ(clipped[kMazeMap + 64], 0);
}

TEST(ScenarioBuilder, ExploredCellsAndParty)
{
    const auto ram = ScenarioBuilder().explored(2, 3).party(7, 8, Facing::South).build();
    GameState game;
    game.attach(ram.data());
    EXPECT_FALSE(game.isUnexplored(2, 3));
    EXPECT_TRUE(game.isUnexplored(3, 2));
    int x = 0;
    int y = 0;
    game.getPartyPosition(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(game.getPartyFacing(), 3);
}

TEST(ScenarioBuilder, CodeWordForFindsTheOrder)
{
    // 0x2103 (index 0) presses 2, 1, 0, 3.
    EXPECT_EQ(ScenarioBuilder::codeWordFor(2, 1, 0, 3), 0x0000);
    EXPECT_EQ(ScenarioBuilder::codeWordFor(3, 2, 1, 0), 9 << 4);   // 0x3210
    EXPECT_EQ(ScenarioBuilder::codeWordFor(0, 0, 0, 0), -1);
}

TEST(ScenarioBuilder, SavesTheImage)
{
    const std::string path = testing::TempDir() + "scenario_save_test.ram";
    ScenarioBuilder b;
    b.mission(4);
    ASSERT_TRUE(b.save(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, b.build());
    std::remove(path.c_str());
    EXPECT_FALSE(b.save("/nonexistent-dir/x.ram"));
}

TEST(ScenarioBuilder, OverfullTablesThrow)
{
    ScenarioBuilder b;
    for (int i = 0; i < kPostCount; ++i)
        b.post(i + 1, 1);
    EXPECT_THROW(b.post(9, 9), std::length_error);
    EXPECT_THROW(b.cell(64, 0, 1), std::out_of_range);
    ScenarioBuilder piles;
    std::vector<ItemRef> many(600, ItemRef{1, 1});
    EXPECT_THROW(piles.pile(1, 1, many), std::length_error);
}

} // namespace
} // namespace overseer
