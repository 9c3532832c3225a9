/*
 * Checks the answers of GameState that need no table of fixtures: whether the game is running, the
 * kind of location, the numbers, the party's facing and the grid's bounds. The images come from
 * ScenarioBuilder, with poke used for raw values, and the last test leaves the state without an
 * image. Detection is a separate step whose answer is cached, so detectGame has to be called again
 * after an attach before isGameRunning can say yes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/GameLayout.h"
#include "game/GameState.h"
#include "game/GameTestSupport.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer {
namespace {

using namespace layout;

using testing::Bound;

TEST(GameStateCore, DetectsTheGameByItsMarker) {
    Bound b(ScenarioBuilder().build());
    EXPECT_FALSE(b.game.isGameRunning()) << "attach forgets the last detection";
    EXPECT_TRUE(b.game.detectGame());
    EXPECT_TRUE(b.game.isGameRunning());

    for (int i = 0; i < kGameMarkerLength; ++i) {
        std::vector<std::uint8_t> ram = ScenarioBuilder().build();
        // Each round spoils one byte of a fresh image and leaves the rest of the marker right.
        // Flipping a bit changes whatever value is there, so detection has to compare the full
        // length of the marker to pass.
        ram[kGameMarker + i] ^= 0x20;
        GameState game;
        game.attach(ram.data());
        EXPECT_FALSE(game.detectGame()) << "byte " << i;
        EXPECT_FALSE(game.isGameRunning());
    }

    Bound off(ScenarioBuilder().gameRunning(false).build());
    EXPECT_FALSE(off.game.detectGame());

    // Re-attaching clears the cached answer.
    b.game.attach(b.ram.data());
    EXPECT_FALSE(b.game.isGameRunning());
}

TEST(GameStateCore, LocationKind) {
    struct Case {
        bool stationMarker;
        int topLeftLevel;
        LocationKind expected;
    } cases[] = {
        {true, 0, Station},
        {true, 3, Station},
        {false, 0, Outdoor},
        {false, 1, Indoor},
        {false, 0xFF, Indoor},
    };
    for (const Case& c : cases) {
        ScenarioBuilder b;
        // The station marker outranks the level byte, so levels 0 and 3 give the same answer with
        // it. Without it, level 0 means outdoors and the other values indoors, 0xFF included.
        if (c.stationMarker) b.station();
        b.poke(kLevelBlocks, static_cast<std::uint8_t>(c.topLeftLevel));
        Bound g(b.build());
        EXPECT_EQ(g.game.getLocationKind(), c.expected) << c.stationMarker << " " << c.topLeftLevel;
    }
    // Six letters of "STATION" are not enough.
    Bound partial(ScenarioBuilder().station().poke(kStationMarker + 6, 'X').poke(kLevelBlocks, 2).build());
    EXPECT_EQ(partial.game.getLocationKind(), Indoor);

    EXPECT_EQ(Bound(ScenarioBuilder().outdoor().build()).game.getLocationKind(), Outdoor);
    EXPECT_EQ(Bound(ScenarioBuilder().indoor().build()).game.getLocationKind(), Indoor);
}

TEST(GameStateCore, ScalarsAreBigEndianWithTheirSignedness) {
    Bound g(ScenarioBuilder()
                .poke16(kPlanet, 0xFFFE)
                .poke16(kMission, 0xFFFE)
                .poke32(kScore, 0xFFFFFFFF)
                .poke16(kBaseMode, 0xFFFF)
                .poke16(kPartyX, 0x0102)
                .poke16(kPartyY, 0x00FF)
                .build());
    // The same bytes 0xFFFE tell a signed field from an unsigned one: -2 here, 65534 for the
    // mission. For the byte order, 0x0102 has to give 1 * 256 + 2 = 258; swapped, it would be 513.
    EXPECT_EQ(g.game.getPlanet(), -2);
    EXPECT_EQ(g.game.getMission(), 65534);
    EXPECT_EQ(g.game.getScore(), 4294967295u);
    EXPECT_EQ(g.game.getBaseMode(), -1);
    int x = 0;
    int y = 0;
    g.game.getPartyPosition(x, y);
    EXPECT_EQ(x, 258);
    EXPECT_EQ(y, 255);

    Bound h(ScenarioBuilder().mission(3).planet(12).score(0x01020304).baseMode(2).build());
    EXPECT_EQ(h.game.getMission(), 3);
    EXPECT_EQ(h.game.getPlanet(), 12);
    EXPECT_EQ(h.game.getScore(), 0x01020304u);
    EXPECT_EQ(h.game.getBaseMode(), 2);
}

TEST(GameStateCore, ReadS16AtAnyOffset) {
    Bound g(ScenarioBuilder().poke16(1001, 0x8000).poke16(2000, 0x7FFF).poke(kSnapshotSize - 1, 0x80).build());
    EXPECT_EQ(g.game.readS16(1001), -32768);
    EXPECT_EQ(g.game.readS16(2000), 32767);
    // The last byte's partner lies beyond the snapshot and reads as 0.
    EXPECT_EQ(g.game.readS16(static_cast<int>(kSnapshotSize) - 1), -32768);
    EXPECT_EQ(g.game.readS16(static_cast<int>(kSnapshotSize)), 0);
    EXPECT_EQ(g.game.readS16(-1), 0);
}

TEST(GameStateCore, PartyFacingTurnsTheGamesConvention) {
    struct Case {
        // The facing is the stored byte plus one, modulo 4: 3 gives 0, 255 gives 256 & 3 = 0 and
        // 0x7E gives 127 & 3 = 3. Bytes above 3 are folded in, not refused.
        int stored;
        int facing;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {255, 0}, {4, 1}, {0x7E, 3}};
    for (const Case& c : cases) {
        Bound g(ScenarioBuilder().partyStoredFacing(0, 0, c.stored).build());
        EXPECT_EQ(g.game.getPartyFacing(), c.facing) << "stored " << c.stored;
    }
    for (Facing f : {Facing::East, Facing::North, Facing::West, Facing::South}) {
        Bound g(ScenarioBuilder().party(5, 6, f).build());
        EXPECT_EQ(g.game.getPartyFacing(), static_cast<int>(f));
    }
    Bound north(ScenarioBuilder().party(5, 6, Facing::North).build());
    // The raw byte is checked because the round trip above would also pass if builder and reader
    // were both off by the same turn.
    EXPECT_EQ(north.ram[kPartyFacing], 0) << "the game stores north as 0";
}

TEST(GameStateCore, IsInMaze) {
    EXPECT_TRUE(isInMaze(0, 0));
    EXPECT_TRUE(isInMaze(63, 31));
    EXPECT_FALSE(isInMaze(64, 0));
    EXPECT_FALSE(isInMaze(0, 32));
    EXPECT_FALSE(isInMaze(-1, 0));
    EXPECT_FALSE(isInMaze(0, -1));
    // This is the position that a table entry filled with 0xFF gives.
    EXPECT_FALSE(isInMaze(255, 255));
}

TEST(GameStateCore, UnattachedStateReadsZeros) {
    GameState game;
    EXPECT_FALSE(game.detectGame());
    EXPECT_EQ(game.getLocationKind(), Outdoor);
    EXPECT_EQ(game.getCell(3, 3), 0);
    // Starting at 1 shows that findItem overwrites its outputs even when it finds nothing.
    int x = 1;
    int y = 1;
    game.findItem(x, y, 92, 0, false);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

}  // namespace
}  // namespace overseer
