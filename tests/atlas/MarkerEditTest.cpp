// The user's markers: edits within their limits, and deletions that a merge
// with another copy of the atlas does not undo.
#include <gtest/gtest.h>

#include "AtlasTestSupport.h"
#include "atlas/AtlasFile.h"
#include "atlas/AtlasFormat.h"
#include "atlas/AtlasKeeper.h"
#include "atlas/MarkerEdit.h"

namespace overseer::testing {
namespace {

const AreaKey kBase{2, 7, Indoor};
using Op = MarkerEdit::Op;
using R = MarkerEditResult;

std::map<AreaKey, AreaRecord> oneArea() {
    std::map<AreaKey, AreaRecord> areas;
    // operator[] makes a record with a default key, so the record's own key is set to match the
    // one it is filed under.
    areas[kBase].key = kBase;
    return areas;
}

std::string repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

TEST(MarkerEditTest, ARefusedEditChangesNothing) {
    std::map<AreaKey, AreaRecord> areas = oneArea();
    // Gives the map a marker to move, and the refused edits something they could damage. No other
    // marker is added to areas, so id + 1 below names none.
    const MarkerEditOutcome first = editMarker(areas, kBase, {Op::kAdd, 0, 3, 4, MarkerKind::Loot, "crate"}, 1000);
    ASSERT_EQ(first.result, R::kDone);
    const int id = first.marker.id;
    EXPECT_GT(id, 0);
    // The text limit counts characters: 280 of two bytes, 560 bytes in all, pass, while 281 of one
    // byte do not. The map has columns 0 to 63 and rows 0 to 31, so 64 and 32 are the first values
    // outside. C3 at the end lacks its second byte, and C0 BC spells '<', which UTF-8 allows only
    // as a single byte.
    const struct {
        const char* what;
        AreaKey area;
        MarkerEdit edit;
        R result;
    } cases[] = {
        {"280 characters of two bytes each",
         kBase,
         {Op::kAdd, 0, 0, 0, MarkerKind::Note, repeat("\xC3\xA9", 280)},
         R::kDone},
        {"281 characters", kBase, {Op::kAdd, 0, 0, 0, MarkerKind::Note, repeat("a", 281)}, R::kTextTooLong},
        {"not UTF-8", kBase, {Op::kAdd, 0, 0, 0, MarkerKind::Note, "a\xC3"}, R::kNotText},
        {"an overlong form", kBase, {Op::kAdd, 0, 0, 0, MarkerKind::Note, "\xC0\xBC"}, R::kNotText},
        {"off the map", kBase, {Op::kAdd, 0, 64, 0, MarkerKind::Note, ""}, R::kOffTheMap},
        {"off the map, below", kBase, {Op::kAdd, 0, 0, 32, MarkerKind::Note, ""}, R::kOffTheMap},
        {"moved off the map", kBase, {Op::kMove, id, -1, 0, MarkerKind::Note, ""}, R::kOffTheMap},
        {"unknown area", {3, 7, Indoor}, {Op::kAdd, 0, 1, 1, MarkerKind::Note, ""}, R::kUnknownArea},
        {"unknown marker moved", kBase, {Op::kMove, id + 1, 1, 1, MarkerKind::Note, ""}, R::kUnknownMarker},
        {"unknown marker deleted", kBase, {Op::kDelete, id + 1, 0, 0, MarkerKind::Note, ""}, R::kUnknownMarker},
    };
    for (const auto& c : cases) {
        // A fresh copy per case, so the edit that succeeds does not alter what the later cases
        // start from.
        std::map<AreaKey, AreaRecord> copy = areas;
        EXPECT_EQ(editMarker(copy, c.area, c.edit, 2000).result, c.result) << c.what;
        if (c.result != R::kDone) {
            EXPECT_EQ(copy, areas) << c.what;
        }
    }
}

TEST(MarkerEditTest, MovesDeletesAndTheLimitOfAnArea) {
    std::map<AreaKey, AreaRecord> areas = oneArea();
    std::vector<int> ids;
    for (int i = 0; i < kMaxMarkers; ++i) {
        const auto added = editMarker(areas, kBase, {Op::kAdd, 0, i % 64, i / 64, MarkerKind::Danger, "x"}, 10);
        ASSERT_EQ(added.result, R::kDone) << i;
        ids.push_back(added.marker.id);
    }
    // unique() finds only equal neighbours, so the ids are sorted first. From here on ids[0] is
    // the smallest id, not necessarily that of the first marker added.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "ids are distinct";
    EXPECT_EQ(editMarker(areas, kBase, {Op::kAdd, 0, 1, 1, MarkerKind::Note, ""}, 11).result, R::kTooMany);

    // The clock value 5 lies before the marker's last edit at 10, so the move is stamped 10 + 1 =
    // 11. With 5 as its stamp, a merge could take the older state for the newer.
    const auto moved = editMarker(areas, kBase, {Op::kMove, ids[0], 9, 9, MarkerKind::Note, ""}, 5);
    ASSERT_EQ(moved.result, R::kDone);
    EXPECT_EQ(moved.marker.x, 9);
    EXPECT_EQ(moved.marker.changed, 11) << "an edit is later than the one before, whatever the clock says";

    const auto deleted = editMarker(areas, kBase, {Op::kDelete, ids[0], 0, 0, MarkerKind::Note, ""}, 20);
    ASSERT_EQ(deleted.result, R::kDone);
    EXPECT_TRUE(deleted.marker.deleted);
    EXPECT_EQ(areas[kBase].liveMarkerCount(), kMaxMarkers - 1);
    // The marker is a tombstone by now, and a second deletion treats it as no marker at all.
    EXPECT_EQ(editMarker(areas, kBase, {Op::kDelete, ids[0], 0, 0, MarkerKind::Note, ""}, 21).result,
              R::kUnknownMarker);
    EXPECT_EQ(editMarker(areas, kBase, {Op::kAdd, 0, 1, 1, MarkerKind::Note, ""}, 22).result, R::kDone)
        << "a deletion makes room";
}

// A marker deleted in one copy stays deleted whichever way the copies are
// merged, through the file as well; a later edit wins over an earlier one.
TEST(MarkerEditTest, ADeletionSurvivesAMerge) {
    std::map<AreaKey, AreaRecord> mine = oneArea();
    const int id = editMarker(mine, kBase, {Op::kAdd, 0, 3, 4, MarkerKind::Note, "keep?"}, 100).marker.id;
    const int other = editMarker(mine, kBase, {Op::kAdd, 0, 5, 5, MarkerKind::Exit, "out"}, 100).marker.id;
    // Copied after both additions, so the two copies share the ids by which the markers are told
    // apart after the merge.
    std::map<AreaKey, AreaRecord> theirs = mine;
    // The visit times speak against the deletion: a merge that simply took the markers of the
    // record seen last would bring the marker back. The markers' own times of change have to
    // decide.
    mine[kBase].lastSeen = 50;
    theirs[kBase].lastSeen = 900;  // seen later by the other program, which still has the marker
    ASSERT_EQ(editMarker(mine, kBase, {Op::kDelete, id, 0, 0, MarkerKind::Note, ""}, 200).result, R::kDone);
    ASSERT_EQ(editMarker(theirs, kBase, {Op::kMove, other, 6, 6, MarkerKind::Note, ""}, 300).result, R::kDone);

    const AtlasParse read = atlasFromJson(atlasToJson(mine));
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.areas, mine) << "the tombstone is kept by the file";
    for (bool mineFirst : {true, false}) {
        AreaRecord into = (mineFirst ? read.areas : theirs).at(kBase);
        mergeArea(into, (mineFirst ? theirs : read.areas).at(kBase));
        ASSERT_EQ(into.markers.size(), 2u);
        EXPECT_EQ(into.liveMarkerCount(), 1) << mineFirst;
        for (const Marker& m : into.markers) {
            if (m.id == id) {
                EXPECT_TRUE(m.deleted) << mineFirst;
            }
            if (m.id == other) {
                EXPECT_EQ(m.x, 6) << mineFirst;
            }
        }
    }
}

TEST_F(AtlasFolderTest, TwoProgramsSavingKeepADeletion) {
    const fs::path path = dir / "atlas.json";
    AtlasKeeper a(path, "writer-a", std::chrono::milliseconds(0));
    AtlasKeeper b(path, "writer-b", std::chrono::milliseconds(0));
    const auto bytes = smallBase().party(2, 2, Facing::East).explored(2, 2).build();
    GameState game;
    game.attach(bytes.data());
    game.detectGame();
    a.tick(game, at(1));
    const int id = editMarker(a.atlas().areas(), kBase, {Op::kAdd, 0, 2, 2, MarkerKind::Loot, "desk"}, 1).marker.id;
    // editMarker() worked on the map directly, so the keeper is told of the change here, before
    // the save.
    a.edited();
    EXPECT_EQ(a.saveNow(at(2)), "");
    EXPECT_EQ(b.start(at(3)), "");
    b.tick(game, at(4));  // b saw the base last and has the marker
    editMarker(a.atlas().areas(), kBase, {Op::kDelete, id, 0, 0, MarkerKind::Note, ""}, toAtlasTime(at(5)));
    a.edited();
    EXPECT_EQ(a.saveNow(at(5)), "");
    // b still holds the marker as live and writes last. The file keeps the deletion only if this
    // save takes in what a wrote before it instead of replacing it.
    EXPECT_EQ(b.saveNow(at(6)), "");
    const AtlasParse file = atlasFromJson(readAll(path));
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.areas.at(kBase).liveMarkerCount(), 0);
}

TEST(MarkerFormatTest, AFileOfTheFirstVersionIsRead) {
    std::map<AreaKey, AreaRecord> areas = oneArea();
    areas[kBase].markers.push_back({7, 1, 2, MarkerKind::Probe, "old"});
    std::string text = atlasToJson(areas);
    // Turns the text into one of version 1; 12 and 14 are the lengths of the pieces searched for.
    // If a piece is not found, find() gives npos and replace() throws, so the test cannot pass on
    // unchanged text.
    text.replace(text.find("\"version\": 2"), 12, "\"version\": 1");
    text.replace(text.find(", \"changed\": 0"), 14, "");
    const AtlasParse read = atlasFromJson(text);
    ASSERT_TRUE(read.ok()) << read.error;
    // A marker without a time of change in the file reads as changed at 0, which equals the one
    // pushed above.
    EXPECT_EQ(read.areas, areas);
}

}  // namespace
}  // namespace overseer::testing
