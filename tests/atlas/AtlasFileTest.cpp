// The atlas file: kept on disk, never lost, never overwritten when it cannot
// be read, shared by two programs.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <functional>
#include <limits>

#include "AtlasTestSupport.h"
#include "atlas/AtlasFile.h"
#include "atlas/AtlasFormat.h"
#include "atlas/AtlasKeeper.h"
#include "atlas/MarkerEdit.h"

namespace overseer::testing {
namespace {

// Each test drives the atlas store against real files in a temporary folder: scripted RAM images
// go through observe() or a keeper's tick() into an Atlas, a save writes that to atlas.json, and a
// second reader checks what is on disk. AtlasFile is tested directly for a single load or save,
// AtlasKeeper for the cycle of start, tick, edit and save. Both report through a one-line message,
// where empty means nothing to tell. Times are passed in as at(seconds), so no test waits for the
// clock. The last two tests need no folder: they check the file's path and the save interval
// alone.
const AreaKey kBase{2, 7, Indoor};

// An atlas with the small base seen once and a marker on it.
Atlas seenOnce(const std::string& writer, double seconds = 1) {
    // The key must match what smallBase() describes, mission 2 and planet 7 indoors: areas().at()
    // throws if observe() has not made that record. The marker's fields are id, x, y, kind and
    // text; later tests edit it by its id 1 and expect it at index 0.
    Atlas atlas(writer);
    observe(atlas, smallBase().party(2, 2, Facing::East).explored(2, 2).build(), seconds);
    atlas.areas().at(kBase).markers.push_back({1, 2, 2, MarkerKind::Loot, "under the desk"});
    return atlas;
}

// Names only, without descending into folders. A directory iterator promises no order, so the list
// is sorted; callers compare it whole and also rely on "atlas.json.lock" coming before
// "atlas.json.unreadable-...".
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

using AtlasFileTest = AtlasFolderTest;

TEST_F(AtlasFileTest, WhatIsSavedIsReadBackWhole) {
    // Two sightings half a second apart from different cells, so that more than a single first
    // look has to survive the round trip.
    Atlas atlas = seenOnce("a");
    observe(atlas, smallBase().party(3, 2, Facing::East).explored(3, 2).build(), 1.5);
    // The folder "sub" does not exist yet: the save has to create it. The lock file beside the
    // atlas stays after the save and is part of every expected listing.
    AtlasFile file(dir / "sub" / "atlas.json");
    const auto saved = file.save(atlas, at(2));
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.message, "");
    EXPECT_EQ(filesIn(dir / "sub"), (std::vector<fs::path>{"atlas.json", "atlas.json.lock"}));

    // The reader has another writer name, so equal areas also show that loading adds nothing under
    // the reader's own name.
    Atlas again("b");
    const auto loaded = AtlasFile(dir / "sub" / "atlas.json").load(again, at(3));
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(again.areas(), atlas.areas());
}

// What a damaged file holds is kept aside under a new name, byte for byte;
// the caller gets one line; a new atlas starts and is saved beside it.
TEST_F(AtlasFileTest, AFileThatCannotBeReadIsKeptAsideNeverOverwritten) {
    const std::string good = atlasToJson(seenOnce("a").areas());
    std::string newer = good;
    // The searched text is exactly 12 characters long, so only the digit changes. Should the
    // format's version move on from 2, find() returns npos and replace() throws, which points
    // here.
    newer.replace(newer.find("\"version\": 2"), 12, "\"version\": 3");
    // Each case pairs the bytes with a word the message must contain. The last one keeps valid
    // JSON: the search text up to the opening quote of baseMode's value has 13 characters, so +13
    // is the value's first character and +17 its fifth. Six characters replace four, and the value
    // grows by two.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"damaged", "{\"format\": \"overseer-atlas\", \"version\": 1, \"areas\": [}", "not JSON"},
        {"cut short", good.substr(0, good.size() / 2), "not JSON"},
        {"a newer version", newer, "newer Overseer"},
        {"not an atlas", "[1, 2, 3]", "not an atlas"},
        {"a table of the wrong size",
         good.substr(0, good.find("\"baseMode\": \"") + 13) + "AAAAAA" +
             good.substr(good.find("\"baseMode\": \"") + 17),
         "baseMode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty folder for each case, since the file count below would include what the case
        // before put aside.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path path = dir / "atlas.json";
        writeAll(path, c.bytes);

        AtlasKeeper keeper(path, "b");
        const std::string line = keeper.start(at(100));
        EXPECT_NE(line.find("cannot be read"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(line.find("atlas.json.unreadable-"), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
        EXPECT_TRUE(keeper.atlas().areas().empty()) << "a new atlas";

        // Kept aside as it was; the new atlas saves beside it.
        const auto files = filesIn(dir);
        // atlas.json itself is gone at this point, because it was moved and not copied: only the
        // lock and the file put aside remain. The assertion stops the test before files[1] is read
        // from a shorter list.
        ASSERT_EQ(files.size(), 2u);
        const fs::path aside = dir / files[1];
        EXPECT_EQ(files[0], "atlas.json.lock");
        EXPECT_EQ(readAll(aside), c.bytes);
        // A sighting gives the new atlas something to save; the file put aside is then compared
        // again, as this save must not touch it.
        observe(keeper.atlas(), smallBase().party(1, 1, Facing::East).build(), 101);
        EXPECT_EQ(keeper.saveNow(at(101)), "");
        EXPECT_EQ(readAll(aside), c.bytes);
        EXPECT_TRUE(atlasFromJson(readAll(path)).ok());
    }
}

// A damaged file found at a save (another program, a disk) is kept aside too.
TEST_F(AtlasFileTest, AFileDamagedBetweenSavesIsKeptAsideAtTheNextSave) {
    const fs::path path = dir / "atlas.json";
    Atlas atlas = seenOnce("a");
    AtlasFile file(path);
    ASSERT_TRUE(file.save(atlas, at(2)).ok);
    writeAll(path, "garbage");
    // The save looks at what is on disk before it replaces it, which is how the garbage is
    // noticed. The outcome is ok and still carries a message: a message alone does not mean that
    // the save failed.
    const auto outcome = file.save(atlas, at(3));
    EXPECT_TRUE(outcome.ok);
    EXPECT_NE(outcome.message.find("kept it as atlas.json.unreadable-"), std::string::npos) << outcome.message;
    // The new atlas, its lock and the garbage put aside.
    EXPECT_EQ(filesIn(dir).size(), 3u);
    EXPECT_EQ(atlasFromJson(readAll(path)).areas, atlas.areas());
}

// A folder that cannot be made (its parent is a file: root's permission bits
// would not stop a write): one line, once, and the program runs on.
TEST_F(AtlasFileTest, AFolderThatCannotBeWrittenGivesOneLineAndTheProgramRunsOn) {
    writeAll(dir / "file", "x");
    AtlasKeeper keeper(dir / "file" / "overseer" / "atlas.json", "a", std::chrono::milliseconds(5000));
    // A file that is not there is no error at the start, even where its folder could not be made;
    // the trouble shows only at the first save.
    EXPECT_EQ(keeper.start(at(0)), "");
    // No game is attached, so there is nothing to record and no save is tried.
    const std::string first = keeper.tick(GameState(), at(0));
    EXPECT_EQ(first, "");
    const auto ram = smallBase().party(2, 2, Facing::East).build();
    GameState game;
    game.attach(ram.data());
    game.detectGame();
    const std::string line = keeper.tick(game, at(1));
    EXPECT_NE(line.find("cannot save the atlas"), std::string::npos) << line;
    EXPECT_NE(line.find("going on without saving"), std::string::npos) << line;
    // Six seconds after the failed save the interval of 5000 ms is over, so this tick comes when
    // another try is due; it must stay silent all the same.
    EXPECT_EQ(keeper.tick(game, at(7)), "") << "told once";
    EXPECT_EQ(keeper.saveNow(at(8)), "") << "told once";
    EXPECT_EQ(keeper.atlas().areas().size(), 1u) << "still recording";
}

// A disk that fills up during the write (a 32 KiB tmpfs): the old file stays
// as it was, no temporary file is left, and the caller is told.
TEST_F(AtlasFileTest, AWriteThatFailsLeavesTheOldFileAsItWas) {
    const fs::path small = dir / "small";
    fs::create_directories(small);
    // Mounting needs privileges that an ordinary user lacks, hence the skip.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=32k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    // A failing ASSERT returns from the test body at once; the destructor unmounts then too, so
    // the mount does not outlast the test.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{small};

    const fs::path path = small / "atlas.json";
    Atlas atlas = seenOnce("a");
    AtlasFile file(path);
    ASSERT_TRUE(file.save(atlas, at(2)).ok);
    const std::string before = readAll(path);
    // The sizes make the failure certain to come during the write: of 32768 bytes the old file
    // leaves fewer than 20768, and the next one must hold the base again plus a whole second area
    // while the old file still takes its room.
    ASSERT_GT(before.size(), 12000u) << "the next save needs more than the disk has left";

    observe(atlas, ScenarioBuilder().outdoor().mission(3).fill(40).party(5, 5, Facing::East).build(), 3);
    const auto outcome = file.save(atlas, at(3));
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("cannot save the atlas"), std::string::npos) << outcome.message;
    // The system's own text for a full disk must reach the user, not just that the save failed.
    EXPECT_NE(outcome.message.find("No space left"), std::string::npos) << outcome.message;
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(filesIn(small), (std::vector<fs::path>{"atlas.json", "atlas.json.lock"}));
}

// Two programs on one file, saving in turn while each records its own areas:
// the file ends with everything both saw.
TEST_F(AtlasFileTest, TwoWritersSavingInTurnLoseNothingOfEachOther) {
    const fs::path path = dir / "atlas.json";
    // With an interval of 0 a tick that changes something saves at once, so the two keepers really
    // alternate on the file instead of meeting only at the end.
    AtlasKeeper a(path, "writer-a", std::chrono::milliseconds(0));
    AtlasKeeper b(path, "writer-b", std::chrono::milliseconds(0));
    EXPECT_EQ(a.start(at(0)), "");
    EXPECT_EQ(b.start(at(0)), "");
    // Builds the RAM and detects the game afresh for each tick, and expects silence: a save that
    // had trouble with the other's file would show here.
    const auto tick = [](AtlasKeeper& keeper, const ScenarioBuilder& ram, double seconds) {
        const auto bytes = ram.build();
        GameState game;
        game.attach(bytes.data());
        game.detectGame();
        EXPECT_EQ(keeper.tick(game, at(seconds)), "");
    };
    // a explores the base's west side, b its east side and the outside; a's
    // marker and b's marker on the base.
    tick(a, smallBase().party(1, 1, Facing::East).explored(1, 1), 1);
    // Put straight into the keeper's map after its tick has saved, so the marker reaches the file
    // with a's next save, at 3. Neither keeper has seen the other's marker when it is added, so
    // the ids 1 and 2 are set apart by hand.
    a.atlas().areas().at(kBase).markers.push_back({1, 1, 1, MarkerKind::Note, "from a"});
    tick(b, smallBase().party(5, 1, Facing::East).explored(5, 1), 2);
    b.atlas().areas().at(kBase).markers.push_back({2, 5, 1, MarkerKind::Danger, "from b"});
    tick(a, smallBase().party(1, 2, Facing::East).explored(1, 1).explored(1, 2), 3);
    tick(b, ScenarioBuilder().outdoor().mission(2).planet(7).fill(40).party(4, 4, Facing::East).explored(4, 4), 4);
    tick(a, smallBase().party(1, 3, Facing::East).explored(1, 1).explored(1, 2), 4.5);
    tick(b, ScenarioBuilder().outdoor().mission(2).planet(7).fill(40).party(4, 5, Facing::East).explored(4, 4), 5);
    EXPECT_EQ(a.saveNow(at(6)), "");
    // The order matters for the last check: b saves after a and so takes in all that a wrote,
    // while a may lack b's latest.
    EXPECT_EQ(b.saveNow(at(6)), "");

    const AtlasParse file = atlasFromJson(readAll(path));
    ASSERT_TRUE(file.ok()) << file.error;
    ASSERT_EQ(file.areas.size(), 2u);
    const AreaRecord& base = file.areas.at(kBase);
    EXPECT_TRUE(base.isExplored(1, 1) && base.isExplored(1, 2) && base.isExplored(5, 1));
    ASSERT_EQ(base.markers.size(), 2u);
    // a's ticks on the base come at 1, 3 and 4.5 seconds: 2000 + 1500 = 3500 ms.
    EXPECT_EQ(base.timeSpent.at("writer-a"), 3500);
    EXPECT_EQ(base.timeSpent.size(), 1u) << "b's one tick there counts nothing";
    EXPECT_EQ(base.trail.back(), (AtlasCell{1, 3})) << "the trail of the one who saw it last";
    // Only the second from 4 to 5 counts. The two seconds between b's tick on the base at 2 and
    // its first one outside at 4 are credited to neither area.
    EXPECT_EQ(file.areas.at({2, 7, Outdoor}).timeSpent.at("writer-b"), 1000);
    EXPECT_EQ(file.areas, b.atlas().areas()) << "the last writer holds all of it";
    EXPECT_EQ(filesIn(dir), (std::vector<fs::path>{"atlas.json", "atlas.json.lock"}));
}

// A file at the edge of what it may hold, edited and ticked on: what is
// saved then is read back, never refused and put aside.
TEST_F(AtlasFileTest, AFileAtItsBoundsIsSavedAsItCanBeReadBack) {
    using Op = MarkerEdit::Op;
    const auto base = smallBase().party(2, 2, Facing::East).explored(2, 2).build();
    GameState game;
    game.attach(base.data());
    game.detectGame();
    // The second tick comes one second later and would add 1000 ms to the time spent, which is
    // what pushes a total near its bound over it.
    const auto tickTwice = [&](AtlasKeeper& keeper, std::chrono::system_clock::time_point when) {
        keeper.tick(game, when);
        keeper.tick(game, when + std::chrono::seconds(1));
    };
    // A case runs in three steps: "file" changes the record before it is written to disk, "then"
    // acts on a keeper that has loaded it, and "check" looks at the record after it was saved and
    // loaded once more.
    const struct {
        const char* what;
        std::function<void(AreaRecord&)> file;  // the area as the file holds it
        std::function<void(AtlasKeeper&)> then;
        std::function<void(const AreaRecord&)> check;  // the area as read back
    } cases[] = {
        {"a marker edited last at the latest time, moved",
         [](AreaRecord& r) { r.markers[0].changed = kLatestTime; },
         [](AtlasKeeper& k) {
             // The edit's clock says 0, far before the marker's last change. The stamp must
             // neither fall back to 0 nor go past kLatestTime, so it stays where it is while the
             // move itself takes effect.
             editMarker(k.atlas().areas(), kBase, {Op::kMove, 1, 9, 9, MarkerKind::Note, ""}, 0);
         },
         [](const AreaRecord& r) {
             EXPECT_EQ(r.markers[0].x, 9);
             EXPECT_EQ(r.markers[0].changed, kLatestTime);
         }},
        {"a marker edited last at the latest time, deleted",
         [](AreaRecord& r) { r.markers[0].changed = kLatestTime; },
         [](AtlasKeeper& k) {
             // A deleted marker stays in the list with its flag set, so it is still found at index
             // 0 after reading back.
             editMarker(k.atlas().areas(), kBase, {Op::kDelete, 1, 0, 0, MarkerKind::Note, ""}, 0);
         },
         [](const AreaRecord& r) {
             EXPECT_TRUE(r.markers[0].deleted);
             EXPECT_EQ(r.markers[0].changed, kLatestTime);
         }},
        {"a marker added by a clock past the latest time",
         [](AreaRecord&) {},
         [](AtlasKeeper& k) {
             // The largest value the type can hold lies past what a file may contain, so the stamp
             // is cut to kLatestTime.
             editMarker(k.atlas().areas(),
                        kBase,
                        {Op::kAdd, 0, 4, 4, MarkerKind::Note, "late"},
                        std::numeric_limits<AtlasTime>::max());
         },
         [](const AreaRecord& r) {
             ASSERT_EQ(r.markers.size(), 2u);
             EXPECT_EQ(r.markers[1].changed, kLatestTime);
         }},
        {"the most time spent, ticked on",
         [](AreaRecord& r) { r.timeSpent["me"] = kLatestTime; },
         [&](AtlasKeeper& k) { tickTwice(k, at(101)); },
         [](const AreaRecord& r) { EXPECT_EQ(r.timeSpent.at("me"), kLatestTime); }},
        {"a moment short of the most time spent, ticked on",
         [](AreaRecord& r) { r.timeSpent["me"] = kLatestTime - 1; },
         [&](AtlasKeeper& k) { tickTwice(k, at(101)); },
         [](const AreaRecord& r) { EXPECT_EQ(r.timeSpent.at("me"), kLatestTime); }},
        {"ticked by a clock set before 1970",
         [](AreaRecord&) {},
         [&](AtlasKeeper& k) {
             // Without this the keeper would keep the first sighting it loaded. Now its own ticks,
             // an hour before 1970 and so at a negative time, make the record, and 0 is the
             // earliest time expected back.
             k.atlas().areas().clear();  // the base is new to it
             tickTwice(k, std::chrono::system_clock::time_point{} - std::chrono::hours(1));
         },
         [](const AreaRecord& r) { EXPECT_EQ(r.firstSeen, 0); }},
    };
    // Each case to its end, a refusal in one stopping only that one.
    const auto run = [&](const auto& c) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path path = dir / "atlas.json";
        // Written under the name "other", so the time under "me" is only what the case puts there
        // and what the keeper's ticks add.
        std::map<AreaKey, AreaRecord> areas = seenOnce("other").areas();
        c.file(areas.at(kBase));
        writeAll(path, atlasToJson(areas));
        // Shows that the bounds themselves are still accepted; a refusal later on is then due to
        // what the keeper saved.
        ASSERT_TRUE(atlasFromJson(readAll(path)).ok()) << "the file as it was is read";

        {
            // The block ends the keeper's life before the file is read back, so the checks see
            // what it left on disk.
            AtlasKeeper keeper(path, "me", std::chrono::milliseconds(0));
            ASSERT_EQ(keeper.start(at(100)), "");
            c.then(keeper);
            // The cases change the map behind the keeper's back; edited() tells it that there is
            // something to save.
            keeper.edited();
            EXPECT_EQ(keeper.saveNow(at(110)), "");
        }
        const AtlasParse file = atlasFromJson(readAll(path));
        ASSERT_TRUE(file.ok()) << file.error;
        // Parsing alone would not move a file aside; load() would, so the file is also read the
        // way the program reads it, and the folder is listed afterwards.
        Atlas again("next");
        const auto loaded = AtlasFile(path).load(again, at(120));
        EXPECT_TRUE(loaded.ok) << loaded.message;
        EXPECT_EQ(loaded.message, "");
        EXPECT_EQ(filesIn(dir), (std::vector<fs::path>{"atlas.json", "atlas.json.lock"})) << "nothing put aside";
        ASSERT_EQ(again.areas().count(kBase), 1u);
        c.check(again.areas().at(kBase));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run(c);
    }
}

// A file whose state cannot be told (here a link to itself: stat fails with
// ELOOP, as it would with EIO or ESTALE) may be there: it is neither taken as
// missing nor saved over, and the caller is told in one line.
TEST_F(AtlasFileTest, AFileWhoseStateCannotBeToldIsNeverSavedOver) {
    const fs::path path = dir / "atlas.json";
    std::error_code error;
    // The relative target is resolved in the link's own folder, where it names the link again.
    fs::create_symlink("atlas.json", path, error);
    if (error) GTEST_SKIP() << "cannot make a link here: " << error.message();

    Atlas atlas = seenOnce("a");
    AtlasFile file(path);
    const auto loaded = file.load(atlas, at(2));
    EXPECT_FALSE(loaded.ok);
    EXPECT_NE(loaded.message.find("cannot read the atlas"), std::string::npos) << loaded.message;
    EXPECT_EQ(loaded.message.find('\n'), std::string::npos) << "one line";

    const auto saved = file.save(atlas, at(3));
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.message.find("not saved over"), std::string::npos) << saved.message;
    // Replacing the file by a rename would succeed here and put a plain file in the link's place,
    // so the link and its target are both checked.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), "atlas.json");
    EXPECT_EQ(filesIn(dir), (std::vector<fs::path>{"atlas.json", "atlas.json.lock"}));
    EXPECT_TRUE(atlas.unsaved()) << "still to be saved";
}

// The cases show the choice: with the flag false, an absolute data folder wins, a relative one is
// ignored in favour of .local/share under the home folder, and with neither the path is empty.
// With the flag true only the third field counts, and the other two do not stand in for it. A
// separator already at the end is not doubled.
TEST(AtlasPathTest, TheFileLivesInThePlatformsDataFolder) {
    const struct {
        AtlasEnvironment environment;
        std::string path;
    } cases[] = {
        {{"/data", "/home/ann", "", false}, "/data/overseer/atlas.json"},
        {{"/data/", "/home/ann", "", false}, "/data/overseer/atlas.json"},
        {{"", "/home/ann", "", false}, "/home/ann/.local/share/overseer/atlas.json"},
        {{"relative/data", "/home/ann", "", false}, "/home/ann/.local/share/overseer/atlas.json"},
        {{"", "", "", false}, ""},
        {{"/data", "/home/ann", "C:\\Users\\Ann\\AppData\\Roaming", true},
         "C:\\Users\\Ann\\AppData\\Roaming\\Overseer\\atlas.json"},
        {{"", "", "C:\\Roaming\\", true}, "C:\\Roaming\\Overseer\\atlas.json"},
        {{"/data", "/home/ann", "", true}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(atlasFilePath(c.environment), c.path) << c.path;
}

TEST(SavePolicyTest, AtMostOneSaveAnIntervalWhileSomethingChanged) {
    SavePolicy policy(std::chrono::milliseconds(5000));
    EXPECT_FALSE(policy.due(at(0))) << "nothing changed";
    policy.changed();
    EXPECT_TRUE(policy.due(at(0)));
    policy.attempted(at(0), true);
    EXPECT_FALSE(policy.due(at(1)));
    // A change at this point has to wait: 4.9 seconds after the save at 0 is too early, and
    // exactly 5 is enough.
    policy.changed();
    EXPECT_FALSE(policy.due(at(4.9)));
    EXPECT_TRUE(policy.due(at(5)));
    // A failed attempt restarts the interval but keeps the change pending, so 6 is too early and
    // 10 is due without another changed().
    policy.attempted(at(5), false);
    EXPECT_FALSE(policy.due(at(6))) << "a failed save waits an interval too";
    EXPECT_TRUE(policy.due(at(10))) << "and is tried again";
    // Measured from the last attempt at 5, the time passed is negative; waiting for a full
    // interval would hold saves back until the clock had caught up.
    EXPECT_TRUE(policy.due(at(-100))) << "a clock set back does not stop saving";
}

}  // namespace
}  // namespace overseer::testing
