// The snapshot holds whatever the emulator's memory holds. Whatever its
// bytes, every accessor answers from inside it and every walk ends; run under
// the sanitizers this catches any read beyond it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/GameLayout.h"
#include "game/GameState.h"

namespace overseer {
namespace {

using namespace layout;

// Calls the accessors with whatever the earlier ones returned, so a, b, c and d carry arbitrary
// coordinates from one call to the next. Most results are dropped: the calls themselves are the
// test, and the few checks hold the limits that must stand for random bytes too.
void exerciseEverything(const GameState& game) {
    int a = 0, b = 0, c = 0, d = 0;
    game.getLocationKind();
    game.getPartyPosition(a, b);
    game.getCellInFront(a, b);
    game.isUnexplored(a, b);
    game.getCell(a, b);
    // Runs one cell past the maze on each side, so coordinates just outside it are tried as well.
    for (int y = -1; y <= kMazeHeight; ++y) {
        for (int x = -1; x <= kMazeWidth; ++x) {
            int ax = x, ay = y;
            game.findAccessCell(ax, ay);
            // findAccessCell may have changed the cell, so it is set back here. The steps after
            // this one are chained on purpose, each starting where the last one ended.
            ax = x;
            ay = y;
            game.stepFacing(ax, ay);
            game.snapToLiftCell(ax, ay);
            game.stepUpLevel(ax, ay);
            game.stepDownLevel(ax, ay);
            LevelSpan span;
            game.measureConnector(span, x, y);
            EXPECT_GE(span.count, 1);
        }
    }
    std::vector<LevelSpan> shafts;
    game.collectLiftShafts(shafts);
    EXPECT_LE(shafts.size(), static_cast<std::size_t>(kLiftStopCount));
    for (int i = 0; i < game.getDoorCount(); ++i) {
        game.getDoor(i, a, b, c, d);
        game.findAccessCell(a, b);
        game.isDoorOpen(i);
        game.findItem(a, b, game.getDoorKeyMode(i) == 3 ? 93 : 92, game.getDoorKeyId(i), true);
        game.getBarrier(i, a, b, c, d);
    }
    for (int i = 0; i < game.getSwitchDoorCount(); ++i) {
        game.getSwitchDoorSwitch(i, a, b);
        game.stepFacing(a, b);
    }
    std::string name;
    for (int i = 0; i < game.getPanelCount(); ++i) {
        game.getTerminal(i, a, b, c, d);
        game.isCellUnmarked(a, b);
        game.getPlanetName(name, i);
        EXPECT_LE(name.size(), 10u);
        game.getCodePanel(i, a, b);
        game.isCodePanelValid(i);
        EXPECT_LT(game.getCodePanelCode(i), 256);
    }
    for (int i = 0; i < game.getWallMarkCount(); ++i) game.isWallMarkValid(i);
    for (int i = 0; i < game.getPostCount(); ++i) {
        game.isPostValid(i);
        game.findItem(a, b, 100, i, false);
    }
    int records = 0;
    for (int pos = game.firstRecord(); game.isPileValid(pos); game.nextPile(pos)) {
        game.isPileInFixture(pos);
        ++records;
    }
    for (int pos = game.firstRecord(); game.isCarrierValid(pos); game.nextCarrier(pos)) {
        game.getCarrierPosition(pos, a, b);
        ++records;
    }
    // Reached only once both walks have ended; a walk that stopped advancing would hang above
    // instead. The limit allows one record per byte of the two lists.
    EXPECT_LE(records, kPileListSize + kCarrierListSize);
}

TEST(ArbitraryBytes, EveryAccessorStaysInsideAndEveryWalkEnds) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<std::uint8_t> ram(kSnapshotSize);
    for (int round = 0; round < 6; ++round) {
        for (auto& byte : ram) byte = static_cast<std::uint8_t>(random());
        // Rounds 1, 3 and 5 keep their random bytes except the third of every four in both lists,
        // which becomes zero.
        if (round % 2 == 1) {
            // Small record lengths make long walks.
            for (int pos = 0; pos < kPileListSize + 4; pos += 4) ram[kPileList + pos + 2] = 0;
            for (int pos = 0; pos < kCarrierListSize + 4; pos += 4) ram[kCarrierList + pos + 2] = 0;
        }
        GameState game;
        game.attach(ram.data());
        game.detectGame();
        exerciseEverything(game);
    }
    // Uniform memory makes each field read alike. 0x7F and 0x80 are the two ends of a signed byte,
    // 127 and -128. detectGame is not called here, so the accessors also run on a state that was
    // merely attached.
    for (std::uint8_t fill : {0x00, 0x32, 0x7F, 0x80, 0xFF}) {
        std::vector<std::uint8_t> same(kSnapshotSize, fill);
        GameState game;
        game.attach(same.data());
        exerciseEverything(game);
    }
}

}  // namespace
}  // namespace overseer
