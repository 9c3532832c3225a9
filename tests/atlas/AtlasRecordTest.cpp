// The record: what the atlas holds after each tick of a story of visits.
#include <gtest/gtest.h>

#include <functional>

#include "atlas/AreaPicture.h"
#include "atlas/Atlas.h"
#include "AtlasTestSupport.h"

namespace overseer::testing {

// Rebuilds a RAM image from the record and points the game model at it, so a check can ask about
// doors and piles as in a running game. The image is declared before the game, so it is there when
// attach() needs it.
RecordView::RecordView(const AreaRecord& record) : ram(AreaPainter::snapshotOf(record)) {
    game.attach(ram.data());
    game.detectGame();
}

namespace {

// The area of smallBase(). The key below differs from it only in its last field, which is enough
// to make it an area of its own.
const AreaKey kBase{2, 7, Indoor};
const AreaKey kOutside{2, 7, Outdoor};

// Walks the pile records from the first, nextPile() moving pos on, until a position is no longer
// valid. With no pile the first position already fails and the count is 0.
int pileCount(const GameState& game) {
    int n = 0;
    for (int pos = game.firstRecord(); game.isPileValid(pos); game.nextPile(pos)) ++n;
    return n;
}

// One tick of the story: the RAM image seen at a time, what observe() must return for it, and a
// check of the atlas afterwards. The steps share one atlas, so a check relies on what the earlier
// steps left.
struct Visit {
    const char* what;
    double seconds;
    ScenarioBuilder ram;
    bool changed;
    std::function<void(const Atlas&)> check;
};

TEST(AtlasRecordTest, AStoryOfVisits) {
    Atlas atlas("writer-a");
    const std::vector<Visit> story = {
        {"no game yet",
         0,
         ScenarioBuilder().gameRunning(false),
         false,
         [](const Atlas& a) { EXPECT_TRUE(a.areas().empty()); }},
        {"first visit",
         1,
         smallBase().party(2, 2, Facing::East).explored(2, 2).explored(3, 2),
         true,
         [](const Atlas& a) {
             ASSERT_EQ(a.areas().size(), 1u);
             const AreaRecord& r = a.areas().at(kBase);
             EXPECT_EQ(r.exploredCount(), 2);
             EXPECT_TRUE(r.isExplored(3, 2));
             EXPECT_EQ(r.entrance, (AtlasCell{2, 2}));
             EXPECT_EQ(r.firstSeen, toAtlasTime(at(1)));
             EXPECT_EQ(r.trail.size(), 1u);
             RecordView v(r);
             EXPECT_FALSE(v.game.isDoorOpen(0));
             EXPECT_EQ(pileCount(v.game), 1);
         }},
        {"the same tick again",
         1.5,
         smallBase().party(2, 2, Facing::East).explored(2, 2).explored(3, 2),
         false,
         [](const Atlas& a) { EXPECT_EQ(a.areas().at(kBase).totalTimeSpent(), 500); }},
        {"a step",
         2,
         smallBase().party(3, 2, Facing::East).explored(2, 2).explored(3, 2).explored(4, 2),
         true,
         [](const Atlas& a) {
             const AreaRecord& r = a.areas().at(kBase);
             EXPECT_EQ(r.trail.back(), (AtlasCell{3, 2}));
             // The entrance is the cell where the visit began, so the step to (3, 2) moves the end
             // of the trail but not the entrance.
             EXPECT_EQ(r.entrance, (AtlasCell{2, 2}));
             EXPECT_EQ(r.exploredCount(), 3);
         }},
        {"the station",
         3,
         ScenarioBuilder().station().mission(2).planet(7),
         false,
         [](const Atlas& a) {
             EXPECT_EQ(a.areas().size(), 1u);
             EXPECT_FALSE(a.currentArea());
         }},
        {"back, the game's explored map empty, the door opened since, the clipboard taken",
         60,
         ScenarioBuilder()
             .indoor()
             .mission(2)
             .planet(7)
             .rows(1, 1, {".....#", ".....^", ".......", "......#"})
             .door(5, 2, 6, 3, 7, 2, /*open*/ true)
             .party(1, 1, Facing::South)
             .explored(1, 1),
         true,
         [](const Atlas& a) {
             const AreaRecord& r = a.areas().at(kBase);
             // Three cells come from the earlier ticks, (2, 2), (3, 2) and (4, 2), and (1, 1) from
             // this image.
             EXPECT_EQ(r.exploredCount(), 4) << "the cells of the first visit stay explored";
             EXPECT_TRUE(r.isExplored(4, 2));
             EXPECT_EQ(r.entrance, (AtlasCell{1, 1})) << "this visit's entrance";
             // From 1 to 1.5 s and from 1.5 to 2 s make 500 + 500 ms; neither the tick at the
             // station nor the return at 60 s adds to it.
             EXPECT_EQ(r.totalTimeSpent(), 1000) << "the time away is not counted";
             RecordView v(r);
             // Unlike the explored cells, the door and the piles follow the latest image: its door
             // is open and it has no pile.
             EXPECT_TRUE(v.game.isDoorOpen(0));
             EXPECT_EQ(pileCount(v.game), 0);
         }},
        {"a second area",
         61,
         ScenarioBuilder().outdoor().mission(2).planet(7).fill(40).party(9, 9, Facing::North).explored(9, 9),
         true,
         [](const Atlas& a) {
             ASSERT_EQ(a.areas().size(), 2u);
             EXPECT_EQ(a.areas().at(kOutside).entrance, (AtlasCell{9, 9}));
             EXPECT_EQ(a.areas().at(kBase).exploredCount(), 4);
         }},
        {"a saved game loaded: back in the base as it was, door shut and clipboard back",
         70,
         smallBase().party(2, 2, Facing::East).explored(2, 2),
         true,
         [](const Atlas& a) {
             const AreaRecord& r = a.areas().at(kBase);
             EXPECT_EQ(r.exploredCount(), 4) << "no explored cell lost";
             EXPECT_EQ(r.lastSeen, toAtlasTime(at(70)));
             EXPECT_EQ(r.firstSeen, toAtlasTime(at(1)));
             RecordView v(r);
             EXPECT_FALSE(v.game.isDoorOpen(0)) << "the cells and fixtures as last seen";
             EXPECT_EQ(pileCount(v.game), 1);
         }},
        {"the game gone",
         71,
         ScenarioBuilder().gameRunning(false),
         false,
         [](const Atlas& a) {
             EXPECT_EQ(a.areas().size(), 2u);
             EXPECT_FALSE(a.currentArea());
         }},
    };
    for (const Visit& visit : story) {
        SCOPED_TRACE(visit.what);
        EXPECT_EQ(observe(atlas, visit.ram.build(), visit.seconds), visit.changed);
        visit.check(atlas);
    }
}

TEST(AtlasRecordTest, TheTrailKeepsTheLast2000Cells) {
    Atlas atlas("w");
    std::vector<std::uint8_t> ram = smallBase().build();
    // Each of the 2100 ticks puts the party on another cell than the tick before, so each adds one
    // to the trail and the first 100 drop out.
    for (int i = 0; i < 2100; ++i) {
        // The party's cell as the game keeps it (big-endian words).
        ram[layout::kPartyX + 1] = static_cast<std::uint8_t>(i % 64);
        // y goes up after every 64 ticks. At tick 2048 the quotient is 32, one past the last row,
        // and wraps to 0. Both coordinates fit in the low byte, so the high byte stays as built.
        ram[layout::kPartyY + 1] = static_cast<std::uint8_t>((i / 64) % 32);
        observe(atlas, ram, i * 0.5);
    }
    const AreaRecord& r = atlas.areas().at(kBase);
    ASSERT_EQ(r.trail.size(), 2000u);
    // The oldest cell left is that of tick 100, (36, 1); the newest is that of tick 2099, (51, 0).
    EXPECT_EQ(r.trail.front(), (AtlasCell{100 % 64, 100 / 64}));
    EXPECT_EQ(r.trail.back(), (AtlasCell{2099 % 64, (2099 / 64) % 32}));
}

// A tick that brought nothing new (the program's own byte comparison said so)
// counts the time of the visit and compares nothing; the next tick that
// brought something records it.
TEST(AtlasRecordTest, ATickThatBroughtNothingNewOnlyCountsTheTime) {
    Atlas atlas("w");
    ASSERT_TRUE(observe(atlas, smallBase().party(2, 2, Facing::East).build(), 1));
    // The party has really moved in this image, so the length of the trail shows whether a tick
    // flagged as bringing nothing new looked at it.
    const std::vector<std::uint8_t> moved = smallBase().party(3, 2, Facing::East).build();
    GameState game;
    game.attach(moved.data());
    game.detectGame();
    EXPECT_FALSE(atlas.observe(game, at(1.5), false));
    const AreaRecord& r = atlas.areas().at(kBase);
    EXPECT_EQ(r.trail.size(), 1u);
    EXPECT_EQ(r.timeSpent.at("w"), 500);
    EXPECT_EQ(r.lastSeen, toAtlasTime(at(1.5)));
    // The same image, now flagged as new: the step enters the trail, and another 500 ms joins the
    // first.
    EXPECT_TRUE(atlas.observe(game, at(2), true));
    EXPECT_EQ(r.trail.size(), 2u);
    EXPECT_EQ(r.timeSpent.at("w"), 1000);
}

// Every writer's time together: as many writers as a file may name, each
// with the most a file may hold, sum to that most, never past it (nor round
// to a negative time).
TEST(AtlasRecordTest, TheTotalTimeSpentStopsAtTheMost) {
    const auto writers = [](int count, AtlasTime each) {
        std::map<std::string, AtlasTime> spent;
        for (int i = 0; i < count; ++i) spent["w" + std::to_string(i)] = each;
        return spent;
    };
    const struct {
        const char* what;
        std::map<std::string, AtlasTime> spent;
        AtlasTime total;
    } cases[] = {
        {"no writer", {}, 0},
        {"three writers", {{"a", 1}, {"b", 20}, {"c", 300}}, 321},
        {"one at the most", {{"a", kLatestTime}}, kLatestTime},
        {"the most, reached by two", {{"a", kLatestTime - 1}, {"b", 1}}, kLatestTime},
        {"two at the most", writers(2, kLatestTime), kLatestTime},
        {"five at the most", writers(5, kLatestTime), kLatestTime},
        {"4096 at the most", writers(4096, kLatestTime), kLatestTime},
        {"4096 at half the most", writers(4096, kLatestTime / 2), kLatestTime},
    };
    for (const auto& c : cases) {
        AreaRecord r;
        r.timeSpent = c.spent;
        // The limit itself is a valid total: kLatestTime - 1 plus 1 gives exactly kLatestTime, and
        // two writers at the limit give no more than that.
        EXPECT_EQ(r.totalTimeSpent(), c.total) << c.what;
    }
}

}  // namespace
}  // namespace overseer::testing
