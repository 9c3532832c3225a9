/*
 * Checks the walks over the two record lists, piles and carriers, and the search for an item in
 * them. A walk starts at firstRecord, asks the list's own valid method before using a position,
 * and moves on with its next method, which changes the position in place. Positions are byte
 * offsets from the start of a list, so the same number names different records in the two.
 * findItem goes through the piles, then the carriers, and answers a cell or (-1, -1).
 */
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

// Starts the outputs at (7, 7), a cell no test expects from this helper, so a search that left
// them untouched could not pass for an answer.
std::pair<int, int> find(const GameState& game, int kind, int id, bool toAccessCell = false) {
    int x = 7;
    int y = 7;
    game.findItem(x, y, kind, id, toAccessCell);
    return {x, y};
}

// Returns the cells in record order. The valid test has to come before each read, since it is what
// stops the walk at the end marker, at a record without a usable length and at the end of the
// area.
std::vector<std::pair<int, int>> piles(const GameState& game) {
    std::vector<std::pair<int, int>> cells;
    for (int pos = game.firstRecord(); game.isPileValid(pos); game.nextPile(pos)) {
        int x = 0, y = 0;
        game.getPilePosition(pos, x, y);
        cells.emplace_back(x, y);
    }
    return cells;
}

// Starts from the same firstRecord as piles, because offset 0 is relative to each list; from there
// on the calls have to be the carrier ones.
std::vector<std::pair<int, int>> carriers(const GameState& game) {
    std::vector<std::pair<int, int>> cells;
    for (int pos = game.firstRecord(); game.isCarrierValid(pos); game.nextCarrier(pos)) {
        int x = 0, y = 0;
        game.getCarrierPosition(pos, x, y);
        cells.emplace_back(x, y);
    }
    return cells;
}

using Cells = std::vector<std::pair<int, int>>;

TEST(Items, WalksBothLists) {
    Bound g(ScenarioBuilder()
                .pile(1, 2, {{92, 5}})
                .pile(3, 4, {})
                .pile(5, 6, {{1, 1}, {2, 2}, {3, 3}})
                .carrier(7, 8)
                .carrier(9, 10, {101, 3}));
    EXPECT_EQ(g.game.firstRecord(), 0);
    EXPECT_EQ(piles(g.game), (Cells{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(carriers(g.game), (Cells{{7, 8}, {9, 10}}));
    int pos = 0;
    g.game.nextPile(pos);
    // A record takes 4 bytes of header and 4 for each item. The first pile has one item, so the
    // next starts at 8; that one is empty, so the third starts at 12. An empty pile is still a
    // stop on the walk.
    EXPECT_EQ(pos, 8);
    g.game.nextPile(pos);
    EXPECT_EQ(pos, 12);

    Bound empty(ScenarioBuilder{});
    EXPECT_TRUE(piles(empty.game).empty());
    EXPECT_TRUE(carriers(empty.game).empty());
}

TEST(Items, PilesInFixtures) {
    Bound g(ScenarioBuilder()
                .cell(1, 1, 16)
                .cell(2, 1, 23)
                .cell(3, 1, 24)
                .cell(4, 1, 0x80 | 19)
                .pile(1, 1, {})
                .pile(2, 1, {})
                .pile(3, 1, {})
                .pile(4, 1, {})
                .pile(5, 1, {}));
    std::vector<bool> inFixture;
    for (int pos = g.game.firstRecord(); g.game.isPileValid(pos); g.game.nextPile(pos))
        inFixture.push_back(g.game.isPileInFixture(pos));
    // Codes 16 and 23 count as fixtures and 24 does not; 0x80 | 19 counts because bit 7 is
    // ignored.
    EXPECT_EQ(inFixture, (std::vector<bool>{true, true, false, true, false}));
}

TEST(Items, FindItemPrecedence) {
    struct Case {
        const char* what;
        ScenarioBuilder scenario;
        int kind, id;
        std::pair<int, int> cell;
    };
    std::vector<Case> cases;
    // Kind 92 and id 5 both occur, but in different items, which must not add up to a match.
    cases.push_back({"nowhere", ScenarioBuilder().pile(1, 1, {{92, 4}}).carrier(2, 2, {93, 5}), 92, 5, {-1, -1}});
    cases.push_back(
        {"kind and id both match", ScenarioBuilder().pile(1, 1, {{93, 5}, {92, 6}, {92, 5}}), 92, 5, {1, 1}});
    cases.push_back({"earlier pile wins",
                     ScenarioBuilder().pile(1, 1, {}).pile(2, 2, {{101, 3}}).pile(3, 3, {{101, 3}}),
                     101,
                     3,
                     {2, 2}});
    // The carrier is added first and the pile still wins, so the order of the builder's calls does
    // not matter between the lists.
    cases.push_back(
        {"pile before carrier", ScenarioBuilder().carrier(4, 4, {92, 9}).pile(5, 5, {{92, 9}}), 92, 9, {5, 5}});
    cases.push_back({"earlier carrier wins",
                     ScenarioBuilder().carrier(1, 1).carrier(4, 4, {92, 9}).carrier(6, 6, {92, 9}),
                     92,
                     9,
                     {4, 4}});
    cases.push_back({"pile list empty, carrier holds it", ScenarioBuilder().carrier(8, 9, {100, 2}), 100, 2, {8, 9}});
    // 0x1234 ends in 0x34, so comparing the low byte alone would stop at (3, 3).
    cases.push_back(
        {"16-bit id", ScenarioBuilder().pile(3, 3, {{92, 0x1234}}).pile(4, 4, {{92, 0x34}}), 92, 0x34, {4, 4}});
    // Byte 4 with bit 7 clear holds nothing, even if carried entry 5 matches.
    cases.push_back(
        {"carrier byte 4 = 0x05", ScenarioBuilder().carriedItem(5, {92, 1}).carrierRaw(3, 3, 0x05), 92, 1, {-1, -1}});
    // 0x85 is 0x80 | 5: bit 7 says that something is carried, and the bits below give the entry,
    // here 5.
    cases.push_back(
        {"carrier byte 4 = 0x85", ScenarioBuilder().carriedItem(5, {92, 1}).carrierRaw(3, 3, 0x85), 92, 1, {3, 3}});
    // Item bytes beyond a record's length are not items.
    cases.push_back(
        {"length 8 holds one item", ScenarioBuilder().pileWithLength(1, 1, 8, {{1, 1}, {92, 1}}), 92, 1, {-1, -1}});
    cases.push_back(
        {"length 12 holds two", ScenarioBuilder().pileWithLength(1, 1, 12, {{1, 1}, {92, 1}}), 92, 1, {1, 1}});
    // The pokes put a matching item, kind and then 16-bit id, straight after the header, where
    // only the length of 4 keeps it from being found.
    cases.push_back({"length 4 holds none",
                     ScenarioBuilder().pileWithLength(1, 1, 4, {}).poke(kPileList + 4, 92).poke16(kPileList + 5, 1),
                     92,
                     1,
                     {-1, -1}});
    // An item counts if it starts inside the length: this one starts at byte 4, before 6, though
    // its last two bytes lie outside.
    cases.push_back({"length 6 holds one", ScenarioBuilder().pileWithLength(1, 1, 6, {{92, 1}}), 92, 1, {1, 1}});
    for (const Case& c : cases) {
        Bound g(c.scenario);
        EXPECT_EQ(find(g.game, c.kind, c.id), c.cell) << c.what;
    }
}

TEST(Items, FindItemToAccessCell) {
    // A clipboard lying in a wall fixture that opens east.
    Bound g(ScenarioBuilder().cell(10, 10, 17).cell(11, 10, 32).pile(10, 10, {{92, 3}}));
    EXPECT_EQ(find(g.game, 92, 3, false), (std::pair<int, int>{10, 10}));
    // Code 17 opens east, so the answer moves from the pile's own cell to the free one beside it.
    EXPECT_EQ(find(g.game, 92, 3, true), (std::pair<int, int>{11, 10}));
    EXPECT_EQ(find(g.game, 92, 4, true), (std::pair<int, int>{-1, -1}));
}

TEST(Items, RecordsWithoutALengthEndTheirList) {
    for (int length : {0, -4, -32768}) {
        // A record whose length would not move the walk on ends the list as
        // the end marker does; the carrier list is still looked at.
        ScenarioBuilder b;
        b.pile(1, 1, {{1, 1}}).pileWithLength(2, 2, 4, {}).pile(3, 3, {{92, 1}}).carrier(4, 4, {92, 1});
        b.carrier(5, 5).carrier(6, 6, {93, 2});
        // The piles start at offsets 0, 8 and 12, so this replaces the second one's length, at
        // byte 2 of the record. The third pile holds the wanted item but can't be reached, and the
        // search goes on to the carrier at (4, 4).
        b.poke16(kPileList + 8 + 2, length);
        b.poke16(kCarrierList + ScenarioBuilder::kCarrierRecordSize * 2 + 2, length);
        Bound g(b);
        EXPECT_EQ(piles(g.game), (Cells{{1, 1}})) << length;
        EXPECT_EQ(carriers(g.game), (Cells{{4, 4}, {5, 5}})) << length;
        EXPECT_EQ(find(g.game, 92, 1), (std::pair<int, int>{4, 4})) << length;
        // The item belongs to the carrier whose length was replaced, so the record that ends a
        // list is not searched either.
        EXPECT_EQ(find(g.game, 93, 2), (std::pair<int, int>{-1, -1})) << length;
        int pos = 8;
        g.game.nextPile(pos);
        // Moving on from such a record jumps to the end of the area; staying at 8 would make a
        // walk that never ends.
        EXPECT_EQ(pos, kPileListSize);
        EXPECT_FALSE(g.game.isPileValid(pos));
    }
}

TEST(Items, ListsWithoutAnEndMarkerEndAtTheirArea) {
    // Records of length 100 all through both areas and beyond: no marker.
    ScenarioBuilder b;
    for (int pos = 0; pos < kPileListSize + kCarrierListSize + 200; pos += 100) {
        b.poke(kPileList + pos, 1).poke(kPileList + pos + 1, 2).poke16(kPileList + pos + 2, 100);
    }
    Bound g(b);
    EXPECT_EQ(piles(g.game).size(), 21u) << "records at 0, 100, ..., 2000";
    EXPECT_EQ(find(g.game, 92, 1), (std::pair<int, int>{-1, -1}));

    // A record starting just before the end of the area with a huge length:
    // its items run past the area but stay inside the snapshot.
    ScenarioBuilder near;
    near.poke16(kPileList + 2, kPileListSize - 4).poke16(kPileList + kPileListSize - 4 + 2, 32767);
    // This is item 8000 of the second record, 4 + 4 * 8000 = 32004 bytes in and so below its
    // length of 32767. The record's cell and the item's id are left at 0, hence the search for id
    // 0 and the answer (0, 0).
    near.poke(kPileList + kPileListSize - 4 + 4 + 4 * 8000, 92);
    Bound h(near);
    EXPECT_EQ(piles(h.game).size(), 2u);
    EXPECT_EQ(find(h.game, 92, 0), (std::pair<int, int>{0, 0}));
}

TEST(Items, WholeSnapshotOf0xFF) {
    std::vector<std::uint8_t> ram(kSnapshotSize, 0xFF);
    GameState game;
    game.attach(ram.data());
    // Every record claims length -1.
    EXPECT_TRUE(piles(game).empty());
    EXPECT_TRUE(carriers(game).empty());
    // The wanted kind and id match the raw bytes everywhere, so (-1, -1) shows that the length is
    // tested before the items.
    EXPECT_EQ(find(game, 0xFF, 0xFFFF, true), (std::pair<int, int>{-1, -1}));
    // Positions nobody should pass still read inside the snapshot.
    for (int pos : {-1000000, -1, 4096, 1000000}) {
        int x = 0, y = 0;
        EXPECT_FALSE(game.isPileValid(pos));
        EXPECT_FALSE(game.isCarrierValid(pos));
        game.getPilePosition(pos, x, y);
        game.getCarrierPosition(pos, x, y);
        game.isPileInFixture(pos);
    }
}

}  // namespace
}  // namespace overseer
