#include "views/monitor/GuiMonitor.h"

#include "draw/DrawingContextClipper.h"
#include "draw/Font.h"
#include "draw/GreyImage.h"
#include "draw/PngLoader.h"
#include "game/GameState.h"
#include "route/RouteMap.h"
#include "route/RouteTarget.h"
#include "scenario/ScenarioBuilder.h"
#include "views/MonitorFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace overseer {
namespace {

using monitor_test::FakeMaze;
using monitor_test::FakeWindow;

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

struct Tip {
    float x;
    float y;
};

// Where the tip of the arrow for each direction index lands.
constexpr Tip kTipAhead{60.0f, 40.0f};
constexpr Tip kTipLeft{12.0f, 56.0f};
constexpr Tip kTipBehind{60.0f, 80.0f};
constexpr Tip kTipRight{108.0f, 56.0f};
constexpr Tip kTipUp{60.0f, 25.0f};
constexpr Tip kTipDown{60.0f, 75.0f};

void expectTip(const SmoothPolygon& arrow, Tip tip) {
    ASSERT_EQ(arrow.points().size(), 7u);
    EXPECT_NEAR(arrow.points()[0].x, tip.x, 1e-4f);
    EXPECT_NEAR(arrow.points()[0].y, tip.y, 1e-4f);
}

// A party on an indoor floor, a route map that is all floor, and the monitor
// wired to a fake window and a fake maze view.
class MonitorTest : public ::testing::Test {
protected:
    MonitorTest() { scene.indoor().fill(32).cell(0, 0, 0).party(10, 10, Facing::East); }

    // Builds the RAM image and starts the monitor on it.
    void start() {
        ram = scene.build();
        game.attach(ram.data());
        game.detectGame();
        ASSERT_EQ(monitor.init(&window, &game, &maze), 0);
    }

    void routeTo(int x, int y) {
        int px = 0;
        int py = 0;
        game.getPartyPosition(px, py);
        ASSERT_TRUE(maze.route.findRoute(map, px, py, x, y));
    }

    // A closed obstacle on the party's row whose control is used from the
    // party's own cell; item (ix, iy) must be fetched first when given.
    void addObstacle(int blockX, int controlX, int controlY, int itemX = -1, int itemY = -1) {
        RouteTarget target;
        target.initBlocking(blockX, 10, controlX, controlY, itemX, itemY);
        target.setApproach(10, 10, RouteTarget::kControl);
        if (itemX >= 0) {
            target.setApproach(10, 10, RouteTarget::kItem);
        }
        map.addTarget(target);
    }

    // Paints the view over a buffer full of a colour that it must cover.
    std::vector<std::uint32_t> paint() {
        std::vector<std::uint32_t> pixels(GuiMonitor::kWidth * GuiMonitor::kHeight, 0x00123456u);
        DrawingContextClipper context(GuiMonitor::kWidth, GuiMonitor::kHeight, pixels.data());
        monitor.draw(context);
        return pixels;
    }

    ScenarioBuilder scene;
    std::vector<std::uint8_t> ram;
    GameState game;
    RouteMap map;
    FakeWindow window;
    FakeMaze maze;
    GuiMonitor monitor;
};

// A fixture that also loads the program's own font, so labels draw.
class MonitorPictureTest : public MonitorTest {
protected:
    void SetUp() override {
        GreyImage sheet;
        ASSERT_EQ(loadPngGrey(sheet, OVERSEER_SOURCE_DIR "/assets/font.png"), 0);
        font.assign(sheet);
        maze.font = &font;
    }

    Font font;
};

TEST_F(MonitorTest, InitStartsTheTimerAndATickRepaintsTheWholeWindowWhenItsPictureChanged) {
    start();
    ASSERT_EQ(window.timerPeriods, std::vector<std::int32_t>{125});
    monitor.tick();
    // The same picture again: nothing to repaint.
    monitor.tick();
    ASSERT_EQ(window.invalidated.size(), 1u);
    for (const FakeWindow::Rect& r : window.invalidated) {
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.width, 120);
        EXPECT_EQ(r.height, 90);
    }
}

// Everything the monitor can show at once: a route with actions, a code
// panel, a lock and a terminal in reach. Without a running game, or in the
// station, none of it may show.
TEST_F(MonitorPictureTest, NoGameOrTheStationShowsOnlyBlack) {
    struct Case {
        const char* name;
        bool running;
        int locationKind;
    };
    const Case cases[] = {{"game not running", false, 2}, {"station", true, 0}, {"outdoor", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = ScenarioBuilder();
        scene.indoor().fill(32).cell(0, 0, 0).party(10, 10, Facing::East).gameRunning(c.running);
        scene.cell(11, 10, 19).door(11, 10, 11, 11, 0x5A, 2).codePanel(11, 10, 0x0010).terminal(11, 10, 12, 12);
        maze.locationKind = c.locationKind;
        map = RouteMap();
        maze.route.clear();
        addObstacle(12, 10, 11);
        start();
        routeTo(20, 10);
        monitor.tick();

        const std::vector<std::uint32_t> pixels = paint();
        const bool allBlack =
            std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == kOpaqueBlack; });
        if (c.locationKind == 1) {
            // The control: outdoors the very same state shows something.
            EXPECT_FALSE(allBlack);
        } else {
            EXPECT_TRUE(allBlack);
            EXPECT_FALSE(monitor.isRouteShown());
            EXPECT_EQ(monitor.getPlanetLabel().text(), "");
        }
    }
}

TEST_F(MonitorTest, StepArrowPointsWhereTheNextStepLiesSeenFromTheParty) {
    struct Case {
        Facing facing;
        int toX, toY;
        Tip tip;
    };
    const Case cases[] = {
        {Facing::East, 10, 5, kTipLeft},    // north of an east-facing party
        {Facing::East, 10, 15, kTipRight},  // south
        {Facing::East, 5, 10, kTipBehind},  // west: toward the viewer
        {Facing::East, 15, 10, kTipAhead},
        {Facing::North, 5, 10, kTipLeft},
        {Facing::South, 5, 10, kTipRight},
        {Facing::West, 15, 10, kTipBehind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << static_cast<int>(c.facing) << " to " << c.toX << "," << c.toY);
        scene.party(10, 10, c.facing);
        start();
        routeTo(c.toX, c.toY);
        monitor.tick();
        EXPECT_TRUE(monitor.isRouteShown());
        expectTip(monitor.getStepArrow(), c.tip);
    }
}

// A link joins (10, 10) with (40, 10), one block apart.
TEST_F(MonitorTest, LevelJumpsStandTheArrowUpright) {
    map.addLink(10, 10, 40, 10);
    struct Case {
        const char* name;
        int levelThere;  // level of the block holding (40, 10); (10, 10) is on 1
        int fromX, toX;
        Tip tip;
    };
    const Case cases[] = {
        {"up to a higher level", 2, 10, 40, kTipUp},
        {"down to a lower level", 2, 40, 10, kTipDown},
        {"to the same level", 1, 40, 10, kTipUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.levelBlock(2, 1, c.levelThere).party(c.fromX, 10, Facing::East);
        start();
        routeTo(c.toX, 10);
        ASSERT_EQ(maze.route.stepCount(), 2);
        monitor.tick();
        expectTip(monitor.getStepArrow(), c.tip);
    }
}

TEST_F(MonitorPictureTest, OneStepRouteShowsItsLabelsButNoStepArrow) {
    start();
    routeTo(15, 10);
    monitor.tick();
    ASSERT_EQ(monitor.getStepArrow().points().size(), 7u);

    // The party arrives: the route is the goal alone.
    maze.route.clear();
    routeTo(10, 10);
    monitor.tick();
    EXPECT_TRUE(monitor.isRouteShown());
    EXPECT_TRUE(monitor.getStepArrow().points().empty());
    for (std::uint32_t p : paint()) {
        ASSERT_EQ(p, kOpaqueBlack);
    }
}

TEST_F(MonitorTest, FirstActionGetsAnArrowUnlessItIsOnThePartysOwnCell) {
    // A clipboard under the party's feet, then a lock south of it.
    addObstacle(12, 10, 11, 10, 10);
    start();
    routeTo(20, 10);
    ASSERT_EQ(maze.route.step(0).actions.size(), 2u);
    monitor.tick();
    EXPECT_EQ(monitor.getActionLabel(0).text(), "Get clipboard");
    EXPECT_EQ(monitor.getActionLabel(1).text(), "Open door");
    EXPECT_EQ(monitor.getActionLabel(2).text(), "");
    EXPECT_FALSE(monitor.isActionArrowShown());

    // Without the clipboard the lock comes first: south of an east-facing
    // party, to its right.
    map = RouteMap();
    addObstacle(12, 10, 11);
    routeTo(20, 10);
    monitor.tick();
    EXPECT_EQ(monitor.getActionLabel(0).text(), "Open door");
    EXPECT_EQ(monitor.getActionLabel(1).text(), "");
    EXPECT_TRUE(monitor.isActionArrowShown());
    expectTip(monitor.getActionArrow(), kTipRight);

    // The route gone, the arrow and the labels go with it.
    maze.route.clear();
    monitor.tick();
    EXPECT_FALSE(monitor.isActionArrowShown());
    EXPECT_FALSE(monitor.isRouteShown());
}

TEST_F(MonitorTest, MoreThanFiveActionsListFive) {
    for (int i = 0; i < 6; ++i) {
        addObstacle(12 + i, 10, 11);
    }
    start();
    routeTo(20, 10);
    ASSERT_EQ(maze.route.step(0).actions.size(), 6u);
    monitor.tick();
    for (int i = 0; i < GuiMonitor::kActionLabelCount; ++i) {
        EXPECT_EQ(monitor.getActionLabel(i).text(), "Open door") << i;
    }
}

TEST_F(MonitorTest, CodePanelInFrontShowsItsCodeUntilAnEmptyEntryEndsTheTable) {
    const int word = ScenarioBuilder::codeWordFor(2, 1, 0, 3);
    ASSERT_GE(word, 0);
    scene.codePanel(30, 30, 0x0010).codePanel(11, 10, word);
    start();
    monitor.tick();
    EXPECT_EQ(monitor.getCodeBox().value(), 0xC6);

    // An empty entry (0, 0) before it hides it; cell (0, 0) is a wall.
    scene = ScenarioBuilder();
    scene.indoor().fill(32).cell(0, 0, 0).party(10, 10, Facing::East);
    scene.codePanel(30, 30, 0x0010).codePanel(0, 0, 0x0010).codePanel(11, 10, word);
    start();
    monitor.tick();
    EXPECT_EQ(monitor.getCodeBox().value(), -1);
}

TEST_F(MonitorTest, DoorKeyShowsOnlyForALockFacingThePartyWhoseClipboardIsGone) {
    struct Case {
        const char* name;
        int lockCode;  // 19 opens west, onto the party; 17 east, away from it
        int keyMode;
        std::vector<ItemRef> pile;
        bool unveil;
        int squares, lines;
    };
    const Case cases[] = {
        {"mode 2", 19, 2, {}, false, 0x5A, -1},
        {"mode 3", 19, 3, {}, false, -1, 0x5A},
        {"mode 0 needs no key", 19, 0, {}, false, -1, -1},
        {"mode 1 needs no key", 19, 1, {}, false, -1, -1},
        {"lock facing away", 17, 2, {}, true, -1, -1},
        {"clipboard lies in the area", 19, 2, {{92, 0x5A}}, false, -1, -1},
        {"clipboard lies in the area, unveiled", 19, 2, {{92, 0x5A}}, true, 0x5A, -1},
        {"mode 3 clipboard lies in the area", 19, 3, {{93, 0x5A}}, false, -1, -1},
        {"another kind does not hide it", 19, 3, {{92, 0x5A}}, false, -1, 0x5A},
        {"another id does not hide it", 19, 2, {{92, 0x5B}}, false, 0x5A, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = ScenarioBuilder();
        scene.indoor().fill(32).cell(0, 0, 0).party(10, 10, Facing::East);
        scene.cell(11, 10, c.lockCode).door(11, 10, 11, 11, 0x5A, c.keyMode);
        if (!c.pile.empty()) {
            scene.pile(30, 20, c.pile);
        }
        maze.unveilAll = c.unveil;
        start();
        monitor.tick();
        EXPECT_EQ(monitor.getKeySquares().value(), c.squares);
        EXPECT_EQ(monitor.getKeyLines().value(), c.lines);
    }
}

TEST_F(MonitorTest, TerminalInFrontNamesItsPlanetOnceItsClipboardIsGone) {
    // Mission 0, planet 0: terminal 1 is "VIINSS".
    scene.terminal(40, 20, 41, 21).terminal(11, 10, 12, 12);
    start();
    monitor.tick();
    EXPECT_EQ(monitor.getPlanetLabel().text(), "VIINSS");

    scene.carrier(30, 5, ItemRef{101, 1});
    start();
    monitor.tick();
    EXPECT_EQ(monitor.getPlanetLabel().text(), "");

    maze.unveilAll = true;
    monitor.tick();
    EXPECT_EQ(monitor.getPlanetLabel().text(), "VIINSS");
}

TEST(MonitorArrow, TipsAndTail) {
    SmoothPolygon arrow;
    GuiMonitor::buildArrow(arrow, GuiMonitor::kArrowAhead);
    ASSERT_EQ(arrow.points().size(), 7u);
    EXPECT_FLOAT_EQ(arrow.points()[0].x, 60.0f);
    EXPECT_FLOAT_EQ(arrow.points()[0].y, 40.0f);
    // The shaft's end, nearest the viewer, at y = 80.
    EXPECT_FLOAT_EQ(arrow.points()[3].y, 80.0f);
    EXPECT_FLOAT_EQ(arrow.points()[4].y, 80.0f);

    GuiMonitor::buildArrow(arrow, GuiMonitor::kArrowUp);
    EXPECT_FLOAT_EQ(arrow.points()[0].x, 60.0f);
    EXPECT_FLOAT_EQ(arrow.points()[0].y, 25.0f);
    EXPECT_FLOAT_EQ(arrow.points()[3].y, 75.0f);

    GuiMonitor::buildArrow(arrow, GuiMonitor::kArrowDown);
    EXPECT_FLOAT_EQ(arrow.points()[0].x, 60.0f);
    EXPECT_FLOAT_EQ(arrow.points()[0].y, 75.0f);
    EXPECT_FLOAT_EQ(arrow.points()[1].x, 78.75f);
}

}  // namespace
}  // namespace overseer
