/*
 * Builds RAM images from the demo scenarios and the demo tour and reads them back through
 * GameState, so the data is judged by the same queries the program uses. The base tests look at
 * one image and check that its levels, fixtures and items fit together. The tour tests go through
 * the frames in order, most of them comparing a frame with the one before to see how the party
 * moved and what it changed. The last test runs the route search from the tour's positions. Each
 * Area owns its image and the GameState attached to it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/GameLayout.h"
#include "game/GameState.h"
#include "route/RouteFinder.h"
#include "route/RouteMap.h"
#include "route/RouteMapBuilder.h"
#include "scenario/DemoScenarios.h"
#include "scenario/DemoTour.h"

namespace overseer {
namespace {

using namespace layout;

// A RAM image read back through the game state.
struct Area {
    // The game state is attached to these bytes, so they have to stay in place as long as game is
    // used. Tests that carry an Area over to the next frame hold it by unique_ptr, which passes it
    // on without moving the object.
    std::vector<std::uint8_t> ram;
    GameState game;
    explicit Area(std::vector<std::uint8_t> image) : ram(std::move(image)) {
        // Attaching comes first, as detectGame has only the attached image to look at.
        game.attach(ram.data());
        game.detectGame();
    }
};

// The tour is built once: every test walks the same frames.
const DemoTour& tour() {
    // Built on first use and shared from then on; it is const, so no test can disturb another
    // through it.
    static const DemoTour t;
    return t;
}

std::string at(const GameState& g) {
    int x = 0, y = 0;
    g.getPartyPosition(x, y);
    return "party at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Why the party may not stand on a cell, by the game's own tables; empty when
// it may.
std::string whyShut(const GameState& g, int x, int y) {
    // Has to come first, so that the cell lookups below only get coordinates inside the maze.
    if (!isInMaze(x, y)) return "off the maze";
    // Outdoors the ground code alone decides; doors, barriers and terminals are not looked at. The
    // mask drops the top bit of the cell byte and leaves the code.
    if (g.getLocationKind() == Outdoor)
        return GameState::isOutdoorSolidCode(g.getCell(x, y) & 0x7F) ? "solid ground" : "";
    if (g.isSolidCell(x, y)) return "solid cell";
    int ax = 0, ay = 0, bx = 0, by = 0;
    for (int i = 0; i < g.getDoorCount(); ++i) {
        // For doors and barriers alike the second pair is the cell that is shut; the first, the
        // lock or the plate, is not needed. Barriers are counted by getDoorCount too, so one loop
        // serves both.
        g.getDoor(i, ax, ay, bx, by);
        if (g.isDoorValid(i) && !g.isDoorOpen(i) && bx == x && by == y) return "closed door " + std::to_string(i);
        g.getBarrier(i, ax, ay, bx, by);
        if (g.isBarrierValid(i) && bx == x && by == y) return "barrier " + std::to_string(i);
    }
    for (int i = 0; i < g.getSwitchDoorCount(); ++i) {
        g.getSwitchDoorCell(i, bx, by);
        // A switch door shuts its cell only when it has no trap left. While the trap is still set
        // the party may walk through.
        if (g.isSwitchDoorValid(i) && g.hasNoTrap(i) && bx == x && by == y)
            return "shut switch door " + std::to_string(i);
    }
    for (int i = 0; i < g.getPanelCount(); ++i) {
        // The pairs are the other way round here: getTerminal gives the guarded cell first and the
        // terminal second, so bx and by again hold the cell that may be shut. Marking that cell
        // lifts the guard.
        g.getTerminal(i, bx, by, ax, ay);
        if (g.isTerminalValid(i) && bx == x && by == y && g.isCellUnmarked(x, y))
            return "cell guarded by terminal " + std::to_string(i);
    }
    return "";
}

// ---- The base ------------------------------------------------------------

TEST(DemoBase, LevelsStackByTheirOffsetsAndConnectorsMeetTheirOtherEnds) {
    Area a(demoBase().build());
    const GameState& g = a.game;
    ASSERT_EQ(g.getLocationKind(), Indoor);
    std::set<int> connectorCodes;
    for (int y = 0; y < kMazeHeight; ++y) {
        for (int x = 0; x < kMazeWidth; ++x) {
            const int code = g.getCell(x, y) & 0x7F;
            // Codes 48 to 53 are the connectors tested here. As the checks below have it, 48 and
            // 49 lead only down, 51 to 53 only up, and 50 both ways.
            if (code < 48 || code > 53) continue;
            connectorCodes.insert(code);
            SCOPED_TRACE("connector at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            // Each level is one quarter of the maze.
            EXPECT_EQ(g.getLevel(x, y), 1 + (x / 32) + 2 * (y / 16));
            if (code >= 50) {
                int ux = x, uy = y;
                g.stepUpLevel(ux, uy);
                // Stops the test at once, since the level and cell lookups that follow need a cell
                // inside the maze.
                ASSERT_TRUE(isInMaze(ux, uy));
                EXPECT_EQ(g.getLevel(ux, uy), g.getLevel(x, y) + 1);
                const int up = g.getCell(ux, uy) & 0x7F;
                // The cell above has to lead down again, which only codes 48 to 50 do. The check
                // after stepping down is its mirror image, with 50 to 53.
                EXPECT_TRUE(up >= 48 && up <= 50) << "code above: " << up;
            }
            if (code <= 50) {
                int dx = x, dy = y;
                g.stepDownLevel(dx, dy);
                ASSERT_TRUE(isInMaze(dx, dy));
                const int down = g.getCell(dx, dy) & 0x7F;
                EXPECT_TRUE(down >= 50 && down <= 53) << "code below: " << down;
            }
        }
    }
    // Guards against an empty pass: without it a base that lacks a connector code would skip the
    // checks for it unnoticed.
    EXPECT_EQ(connectorCodes, (std::set<int>{48, 49, 50, 51, 52, 53}));

    std::vector<LevelSpan> shafts;
    g.collectLiftShafts(shafts);
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(shafts.size(), 1u);
    EXPECT_EQ(shafts[0].count, 3);
    LevelSpan stairs;
    const DemoCell middle = DemoBase().find(3, 'M');
    g.measureConnector(stairs, middle.x, middle.y);
    EXPECT_EQ(stairs.count, 3);
}

TEST(DemoBase, DoorsOfEveryKeyModeHaveLocksFacingTheCorridorAndTheirClipboardsLieSomewhere) {
    Area a(demoBase().build());
    const GameState& g = a.game;
    std::set<int> modes;
    for (int i = 0; i < g.getDoorCount(); ++i) {
        if (!g.isDoorValid(i)) continue;
        SCOPED_TRACE("door " + std::to_string(i));
        int lx = 0, ly = 0, dx = 0, dy = 0;
        g.getDoor(i, lx, ly, dx, dy);
        EXPECT_FALSE(g.isDoorOpen(i));
        const int lock = g.getCell(lx, ly) & 0x7F;
        EXPECT_TRUE(lock >= 16 && lock <= 23) << "lock code " << lock;
        // The lock is used from the corridor cell beside the door's own
        // corridor cell: both in front of the wall the door is in.
        int ax = lx, ay = ly;
        // Replaces the lock's wall cell by the cell it is used from; a negative x means there is
        // none.
        g.findAccessCell(ax, ay);
        ASSERT_GE(ax, 0);
        // Take a lock at (4,2) used from (4,1) and a door cell at (5,2): the distance is 1 + 1 = 2
        // and the rows differ. A lock used from the door's own row would fail the next check.
        EXPECT_EQ(std::abs(ax - dx) + std::abs(ay - dy), 2);
        EXPECT_NE(ay, dy);
        // Shifts the door cell by the same offset that leads from the lock to its access cell.
        // With the lock at (4,2), the access cell at (4,1) and the door at (5,2), that is (5,1),
        // where the party has to be able to stand.
        EXPECT_EQ(whyShut(g, dx + (ax - lx), dy + (ay - ly)), "");
        const int mode = g.getDoorKeyMode(i);
        modes.insert(mode);
        // Only modes 2 and 3 need a clipboard. The low bit picks its kind, so mode 2 looks for the
        // first kind and mode 3 for the next, each with the door's own key id.
        if (mode >= 2) {
            // Starting at −1 makes a failed search visible, as a found item puts a cell of 0 or
            // more here.
            int ix = -1, iy = -1;
            g.findItem(ix, iy, kClipboardKind92 + (mode & 1), g.getDoorKeyId(i), false);
            EXPECT_GE(ix, 0) << "its clipboard lies nowhere";
        }
    }
    // All four modes have to occur, or the checks above would have passed over one of them.
    EXPECT_EQ(modes, (std::set<int>{0, 1, 2, 3}));
}

TEST(DemoBase, ShowsEveryOtherKindOfFixtureAndItem) {
    Area a(demoBase().build());
    const GameState& g = a.game;

    bool trapped = false, untrapped = false;
    for (int i = 0; i < g.getSwitchDoorCount(); ++i) {
        if (!g.isSwitchDoorValid(i)) continue;
        (g.hasNoTrap(i) ? untrapped : trapped) = true;
        int sx = 0, sy = 0;
        g.getSwitchDoorSwitch(i, sx, sy);
        g.findAccessCell(sx, sy);
        EXPECT_GE(sx, 0) << "switch " << i << " cannot be reached";
    }
    EXPECT_TRUE(trapped && untrapped);

    int barriers = 0;
    // Barriers have no count of their own here; they are indexed over the same range as the doors.
    for (int i = 0; i < g.getDoorCount(); ++i) barriers += g.isBarrierValid(i) ? 1 : 0;
    EXPECT_GE(barriers, 2);

    int terminals = 0;
    for (int i = 0; i < g.getPanelCount(); ++i) {
        if (!g.isTerminalValid(i)) continue;
        ++terminals;
        int gx = 0, gy = 0, tx = 0, ty = 0;
        g.getTerminal(i, gx, gy, tx, ty);
        // The guarded cell is still unmarked, so the terminal has not been used yet.
        EXPECT_TRUE(g.isCellUnmarked(gx, gy));
        EXPECT_LT(g.getCell(tx, ty) & 0x7F, 16) << "a terminal is a wall with a face";
        int ix = -1, iy = -1;
        // A terminal's clipboard carries the terminal's index as its id.
        g.findItem(ix, iy, kTerminalClipboardKind, i, false);
        EXPECT_GE(ix, 0) << "terminal " << i << " has no clipboard";
    }
    EXPECT_EQ(terminals, 2);

    int panels = 0;
    // Stops at the first invalid panel, so a panel behind a gap would not count towards the two
    // required below.
    for (int i = 0; i < g.getPanelCount() && g.isCodePanelValid(i); ++i) {
        EXPECT_NE(g.getCodePanelCode(i), 0) << "panel " << i;
        ++panels;
    }
    EXPECT_GE(panels, 2);

    bool kind0 = false, kind1 = false;
    for (int i = 0; i < g.getWallMarkCount(); ++i) {
        if (g.isWallMarkValid(i)) {
            kind0 = kind0 || g.isWallMarkKind0(i);
            kind1 = kind1 || g.isWallMarkKind1(i);
        }
    }
    EXPECT_TRUE(kind0 && kind1);

    int posts = 0;
    for (int i = 0; i < g.getPostCount(); ++i) {
        if (!g.isPostValid(i)) continue;
        ++posts;
        int px = 0, py = 0, ix = -1, iy = -1;
        g.getPost(i, px, py);
        EXPECT_EQ(g.getCell(px, py) & 0x7F, 46);
        // As with the terminals, the item belonging to a post carries the post's index as its id.
        g.findItem(ix, iy, kPostItemKind, i, false);
        EXPECT_GE(ix, 0) << "post " << i << " has no item";
    }
    EXPECT_GE(posts, 2);

    // Clipboards of each kind on the floor, in a fixture and carried.
    std::set<int> onFloor, inFixture, carried;
    // A pile record holds its length as a 16-bit value at offset 2 and its items from offset 4 on,
    // four bytes each with the kind first. A length of 12 therefore means items at offsets 4 and
    // 8.
    for (int pos = g.firstRecord(); g.isPileValid(pos); g.nextPile(pos)) {
        const int kind = a.ram[kPileList + pos + 4];
        (g.isPileInFixture(pos) ? inFixture : onFloor).insert(kind);
        // Starts again at the first item, which is already in the set; inserting it twice does no
        // harm.
        for (int p = pos + 4; p < pos + a.game.readS16(kPileList + pos + 2); p += 4)
            (g.isPileInFixture(pos) ? inFixture : onFloor).insert(a.ram[kPileList + p]);
    }
    for (int pos = g.firstRecord(); g.isCarrierValid(pos); g.nextCarrier(pos)) {
        const int held = a.ram[kCarrierList + pos + 4];
        // The top bit says that the carrier holds something and the low seven bits number the
        // entry. A byte of 0x83 means entry 3, whose kind is at offset 4 * 3 + 1 = 13 of the
        // carried items.
        if (held & 0x80) carried.insert(a.ram[kCarriedItems + 4 * (held & 0x7F) + 1]);
    }
    // Where the base puts each kind of clipboard (the key clipboards 92 and
    // 93, the terminal's 101): 92 in piles on the floor of level 1 and 4, 93
    // in the fixtures 'v' of level 1 and '^' of level 2, 101 in the fixture 'h'
    // of level 3; a carrier holds one of each.
    std::set<std::pair<int, std::string>> places;
    // Only these three kinds are compared, so other items may lie wherever they like.
    for (int kind : {92, 93, 101}) {
        // clang-format off
        if (onFloor.count(kind)) places.insert({kind, "floor"});
        if (inFixture.count(kind)) places.insert({kind, "fixture"});
        if (carried.count(kind)) places.insert({kind, "carried"});
        // clang-format on
    }
    const std::set<std::pair<int, std::string>> expectedPlaces = {
        {92, "floor"},
        {92, "carried"},
        {93, "fixture"},
        {93, "carried"},
        {101, "fixture"},
        {101, "carried"},
    };
    // Equality works both ways: a missing place fails, and so does a kind turning up somewhere not
    // listed.
    EXPECT_EQ(places, expectedPlaces);

    // A code-26 passage with a code-42 machine beside it.
    bool passage = false;
    // The outer ring of the maze is left out so that all four neighbours exist.
    for (int y = 1; y < kMazeHeight - 1; ++y)
        for (int x = 1; x < kMazeWidth - 1; ++x)
            if ((g.getCell(x, y) & 0x7F) == 26)
                for (auto [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
                    passage = passage || (g.getCell(nx, ny) & 0x7F) == 42;
    EXPECT_TRUE(passage);
}

TEST(DemoScenarios, EachNamedScenarioIsTheKindOfPlaceItsNameSays) {
    const struct {
        const char* name;
        bool running;
        int kind;
    } cases[] = {
        {"base", true, Indoor}, {"outdoor", true, Outdoor}, {"station", true, Station}, {"no-game", false, -1}};
    // The kind is compared only while a game is running, which is why the entry without one can
    // hold −1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = demoScenario(c.name);
        ASSERT_TRUE(s.has_value());
        Area a(s->build());
        EXPECT_EQ(a.game.isGameRunning(), c.running);
        if (c.running) {
            EXPECT_EQ(a.game.getLocationKind(), c.kind);
        }
    }
    // The tour has many frames and is no single scenario, so its name gives nothing here, just
    // like an empty one.
    EXPECT_FALSE(demoScenario("tour").has_value());
    EXPECT_FALSE(demoScenario("").has_value());
    EXPECT_EQ(demoScenarioNames().size(), 4u);
}

// ---- The tour ------------------------------------------------------------

TEST(DemoTour, StartsWithoutAGameThenLoopsOverTheStationTheBaseAndOutdoors) {
    const DemoTour& t = tour();
    std::set<TourPlace> places;
    for (int i = 0; i < t.frameCount(); ++i) {
        const TourFrame& f = t.frame(i);
        // Compares two conditions, so it also fails when a frame without a game turns up after the
        // introduction.
        EXPECT_EQ(f.place == TourPlace::NoGame, i < DemoTour::kNoGameFrames) << "frame " << i;
        places.insert(f.place);
    }
    // The no-game frames count as a place too, next to the station, the base and outdoors.
    EXPECT_EQ(places.size(), 4u);
    Area first(t.ram(0));
    EXPECT_FALSE(first.game.isGameRunning());
    Area later(t.ram(t.loopStart()));
    EXPECT_TRUE(later.game.isGameRunning());
    EXPECT_EQ(later.game.getLocationKind(), Station);
    // Long enough to see: at its pace, more than a minute a loop.
    EXPECT_GT((t.frameCount() - t.loopStart()) / DemoTour::kCellsPerSecond, 60.0);
}

TEST(DemoTour, FrameAtKeepsTheStepPaceAndLoopsPastTheIntroduction) {
    const DemoTour& t = tour();
    const int loop = t.frameCount() - t.loopStart();
    const double pace = DemoTour::kCellsPerSecond;
    EXPECT_EQ(t.frameAt(0), 0);
    EXPECT_EQ(t.frameAt(-5000), 0);
    // The frame number is rounded down: at three cells a second, 999 ms is 2.997 and gives frame
    // 2, while 1000 ms gives frame 3.
    EXPECT_EQ(t.frameAt(999), 2);
    EXPECT_EQ(t.frameAt(1000), 3);
    // The second argument replaces the usual pace: 2 seconds at 6 a second make frame 12. A pace
    // of 0 stays on frame 0.
    EXPECT_EQ(t.frameAt(2000, 6.0), 12);
    EXPECT_EQ(t.frameAt(1000, 0.0), 0);
    // The extra millisecond makes up for the cast rounding down. At a pace of 3, frame 4 starts at
    // 1333.3 ms; 1333 would still show frame 3, and 1334 shows frame 4.
    const auto millisOf = [&](long long frame) { return static_cast<std::int64_t>(frame * 1000 / pace) + 1; };
    EXPECT_EQ(t.frameAt(millisOf(t.frameCount() - 1)), t.frameCount() - 1);
    // One past the last frame goes back to loopStart, not to 0, so the opening without a game is
    // shown once only.
    EXPECT_EQ(t.frameAt(millisOf(t.frameCount())), t.loopStart());
    // Three whole loops cancel out, which leaves the fifth frame after loopStart.
    EXPECT_EQ(t.frameAt(millisOf(t.frameCount() + 3LL * loop + 5)), t.loopStart() + 5);
    // Days in, still a frame of the loop.
    const int late = t.frameAt(std::int64_t{5} * 24 * 3600 * 1000);
    EXPECT_GE(late, t.loopStart());
    EXPECT_LT(late, t.frameCount());
}

// Walks the whole tour through the game state, frame by frame.
TEST(DemoTour, EveryStepIsAWalkOntoOpenGroundFacingTheWayItGoes) {
    const DemoTour& t = tour();
    std::unique_ptr<Area> previous;
    int lifts = 0, stairs = 0, explored = 0;
    for (int i = 0; i < t.frameCount(); ++i) {
        const TourFrame& f = t.frame(i);
        if (f.place != TourPlace::Base && f.place != TourPlace::Outdoor) {
            // Forgets the last frame, so that a walk is never compared across a stay in the
            // station or the frames without a game.
            previous.reset();
            continue;
        }
        SCOPED_TRACE("frame " + std::to_string(i));
        auto area = std::make_unique<Area>(t.ram(i));
        const GameState& g = area->game;
        int x = 0, y = 0;
        g.getPartyPosition(x, y);
        // Ends the whole walk at the first bad cell, since each later frame builds on this
        // position.
        ASSERT_EQ(whyShut(g, x, y), "") << at(g);
        EXPECT_FALSE(g.isUnexplored(x, y)) << at(g);

        int count = 0;
        // Counts the explored cells by running through the maze as one list: c % kMazeWidth is the
        // column, c / kMazeWidth the row.
        for (int c = 0; c < kMazeCells; ++c) count += g.isUnexplored(c % kMazeWidth, c / kMazeWidth) ? 0 : 1;
        // Compared only within one visit, as a new visit may start with a different map and its
        // own fog.
        if (previous && t.frame(i - 1).visit == f.visit) {
            EXPECT_GE(count, explored) << "the fog came back";
            int px = 0, py = 0;
            previous->game.getPartyPosition(px, py);
            const int distance = std::abs(x - px) + std::abs(y - py);
            // A distance of 0 passes unchecked: the party stood still, for instance to use
            // something. At 1 exactly one coordinate has changed, so the order of the tests below
            // does not matter. Since y grows downwards, a smaller y is north.
            if (distance == 1) {
                // Facing: 0 east, 1 north, 2 west, 3 south.
                const int expected = x > px ? 0 : x < px ? 2 : y < py ? 1 : 3;
                EXPECT_EQ(g.getPartyFacing(), expected) << at(g);
            } else if (distance > 1) {
                // Between levels: the stairs or the lift, one level a step.
                ASSERT_EQ(f.place, TourPlace::Base) << at(g);
                const int from = g.getCell(px, py) & 0x7F;
                const int to = g.getCell(x, y) & 0x7F;
                // Both neighbours are worked out from the old position, and the new one has to
                // match either. A jump over two levels matches neither and fails.
                int ux = px, uy = py, dx = px, dy = py;
                g.stepUpLevel(ux, uy);
                g.stepDownLevel(dx, dy);
                EXPECT_TRUE((ux == x && uy == y) || (dx == x && dy == y)) << at(g);
                // Both ends have to belong to the same means of travel, so going from a lift cell
                // to a stairs cell ends up as a failure.
                if (from >= 54 && to >= 54)
                    ++lifts;
                else if (from >= 48 && from <= 53 && to >= 48 && to <= 53)
                    ++stairs;
                else
                    ADD_FAILURE() << "a jump that is neither stairs nor lift, " << at(g);
            }
        }
        explored = count;
        previous = std::move(area);
    }
    // Without these minimums a tour that never changes level would pass.
    EXPECT_GE(lifts, 2);
    EXPECT_GE(stairs, 4);
}

TEST(DemoTour, ThePartyOpensDoorsUsesControlsAndTakesClipboards) {
    const DemoTour& t = tour();
    int opened = 0, sprung = 0, switched = 0, marked = 0, barriers = 0, taken = 0;
    std::unique_ptr<Area> before;
    for (int i = 0; i < t.frameCount(); ++i) {
        if (t.frame(i).place != TourPlace::Base) {
            // Changes are counted only between neighbouring base frames, so the difference between
            // one place and another is not taken for something the party did.
            before.reset();
            continue;
        }
        auto now = std::make_unique<Area>(t.ram(i));
        if (before) {
            const GameState& a = before->game;
            const GameState& b = now->game;
            for (int d = 0; d < a.getDoorCount(); ++d) {
                opened += (!a.isDoorOpen(d) && b.isDoorOpen(d)) ? 1 : 0;
                // A barrier or switch door counts as opened when its record turns from valid to
                // invalid, whereas a door keeps its record and changes its open state.
                barriers += (a.isBarrierValid(d) && !b.isBarrierValid(d)) ? 1 : 0;
            }
            for (int s = 0; s < a.getSwitchDoorCount(); ++s) {
                // A trap counts as sprung when it is gone while the switch door itself is still
                // valid: the door has shut and waits for its switch.
                sprung +=
                    (a.isSwitchDoorValid(s) && !a.hasNoTrap(s) && b.hasNoTrap(s) && b.isSwitchDoorValid(s)) ? 1 : 0;
                switched += (a.isSwitchDoorValid(s) && !b.isSwitchDoorValid(s)) ? 1 : 0;
            }
            for (int k = 0; k < a.getPanelCount(); ++k) {
                int gx = 0, gy = 0, tx = 0, ty = 0;
                a.getTerminal(k, gx, gy, tx, ty);
                // Using a terminal shows as the guarded cell turning from unmarked to marked.
                if (a.isTerminalValid(k) && a.isCellUnmarked(gx, gy) && !b.isCellUnmarked(gx, gy)) {
                    ++marked;
                    // The party stands at the terminal facing it.
                    int fx = 0, fy = 0;
                    b.getCellInFront(fx, fy);
                    EXPECT_EQ(fx, tx);
                    EXPECT_EQ(fy, ty);
                }
            }
            // Each pair is a clipboard's kind and its id. It counts as taken when the search finds
            // it in the earlier frame and no longer in the later one.
            for (const auto& [kind, id] : {std::pair{92, 7}, {92, 12}, {93, 9}, {93, 31}, {101, 0}}) {
                int ax = -1, ay = -1, bx = -1, by = -1;
                a.findItem(ax, ay, kind, id, false);
                b.findItem(bx, by, kind, id, false);
                if (ax >= 0 && bx < 0) {
                    ++taken;
                    // Taken from where the party stands, or from the fixture
                    // in front of it.
                    int px = 0, py = 0;
                    b.getPartyPosition(px, py);
                    // Turns the clipboard's old cell into the cell it is reached from, so one
                    // comparison serves both a pile on the floor and one in a fixture.
                    b.findAccessCell(ax, ay);
                    EXPECT_EQ(ax, px) << "frame " << i;
                    EXPECT_EQ(ay, py) << "frame " << i;
                }
            }
        }
        before = std::move(now);
    }
    // Each loop: five doors, one trap, two switches, one terminal, two
    // barriers, five clipboards.
    EXPECT_EQ(opened, 5);
    // The frames are gone through once, from the introduction to the end of the first loop, so
    // these exact totals also catch anything happening twice.
    EXPECT_EQ(sprung, 1);
    EXPECT_EQ(switched, 2);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(barriers, 2);
    EXPECT_EQ(taken, 5);
}

TEST(DemoTour, TheRouteToAFarCellExistsFromEveryPosition) {
    const DemoTour& t = tour();
    const DemoCell far = t.base().farCell();
    const DemoCell outdoorFar{60, 28};
    RouteMap map;
    // Map and finder are used again for every frame, so anything left over from an earlier search
    // would show up here as well.
    RouteFinder finder;
    int checked = 0;
    for (int i = 0; i < t.frameCount(); ++i) {
        const TourFrame& f = t.frame(i);
        if (f.place != TourPlace::Base && f.place != TourPlace::Outdoor) continue;
        Area a(t.ram(i));
        // Declared after the Area whose game it points to, and renewed with it each frame, so the
        // pointer never outlives the game.
        RouteMapBuilder builder;
        builder.setGameState(&a.game);
        for (bool clipboards : {false, true}) {
            // The outdoor map takes no clipboard choice, so a second round would only repeat the
            // first.
            if (f.place == TourPlace::Outdoor && clipboards) continue;
            if (f.place == TourPlace::Base)
                builder.buildIndoor(map, clipboards, clipboards);
            else
                builder.buildOutdoor(map);
            const DemoCell goal = f.place == TourPlace::Base ? far : outdoorFar;
            EXPECT_TRUE(finder.findRoute(map, f.x, f.y, goal.x, goal.y))
                << "frame " << i << ", " << at(a.game) << (clipboards ? ", fetching clipboards" : "");
            ++checked;
        }
    }
    // Makes sure the loop really searched: if the place test skipped every frame, nothing above
    // could fail.
    EXPECT_GT(checked, 300);
}

}  // namespace
}  // namespace overseer
