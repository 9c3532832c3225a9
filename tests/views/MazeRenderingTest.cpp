#include "MazeFixture.h"

#include "draw/DrawingContextClipper.h"
#include "views/ViewGeometry.h"

#include <filesystem>
#include <random>
#include <string>

namespace overseer::testing {
namespace {

using Icons = IconList;

// Map pixels (the top 1024 x 512 of the picture) that are not opaque: the
// buffers start transparent, so these were never painted.
int unpaintedMapPixels(const std::vector<std::uint32_t>& pixels) {
    int n = 0;
    for (std::size_t i = 0; i < 1024u * 512u; ++i) n += (pixels[i] >> 24) != 0xFF;
    return n;
}

TEST_F(MazeTest, BeforeTheFirstTickNoMapIsShown) {
    ram = exploredIndoor().build();
    game.attach(ram.data());
    maze = std::make_unique<GuiMaze>();
    ASSERT_EQ(maze->init(&window, &game, &refresh), 0);
    EXPECT_EQ(window.timerPeriod, view::kMazeTickPeriodMs);
    EXPECT_FALSE(maze->isMapShown());

    // Paints black over the whole map area, whatever the buffer held.
    std::vector<std::uint32_t> pixels(view::kMainWidth * view::kMainHeight, 0x00FFFFFFu);
    DrawingContextClipper context(view::kMainWidth, view::kMainHeight, pixels.data());
    maze->draw(context);
    int notBlack = 0;
    for (std::size_t i = 0; i < 1024u * 512u; ++i) notBlack += pixels[i] != 0xFF000000u;
    EXPECT_EQ(notBlack, 0) << "map pixels not painted black";
}

TEST_F(MazeTest, CellCodesPickTheirIconsAndTurns) {
    struct Case {
        int code;
        Icons expected;
    } cases[] = {
        {16, {{0, 0}, {9, 2}}},    // fixture opening south: turned twice
        {18, {{0, 0}, {9, 0}}},    // opening north: unturned
        {20, {{0, 0}, {10, 2}}},   // the other kind of fixture
        {73, {{23, 0}}},           // no overlay for code & 7 == 1
        {75, {{35, 1}, {36, 1}}},  // base and overlay turned once
        {91, {{35, 1}}},           // turned, beyond the overlay codes
        {120, {{1, 0}}},           // beyond the table
        {64, {{32, 0}, {33, 0}}},
        {96, {{50, 0}}},
        {30, {{2, 0}}},
    };
    ScenarioBuilder b = exploredIndoor();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) b.cell(2 + i, 2, cases[i].code);
    b.party(30, 20, Facing::North);
    start(b);
    ASSERT_TRUE(maze->isMapShown());
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        EXPECT_EQ(icons(2 + i, 2), cases[i].expected) << "code " << cases[i].code;
}

TEST_F(MazeTest, WallMarksGoOnEveryMarkedFace) {
    ScenarioBuilder b = exploredIndoor();
    b.cell(4, 4, 5).wallMark(4, 4, 0);   // faces north and south
    b.cell(6, 4, 10).wallMark(6, 4, 1);  // faces east and west
    b.cell(8, 4, 5).wallMark(8, 4, 2);   // a kind that is not drawn
    b.party(30, 20, Facing::North);
    start(b);
    EXPECT_EQ(icons(4, 4), (Icons{{0, 0}, {42, 0}, {42, 2}}));
    EXPECT_EQ(icons(6, 4), (Icons{{0, 0}, {43, 3}, {43, 1}}));
    EXPECT_EQ(icons(8, 4), (Icons{{0, 0}}));
}

TEST_F(MazeTest, DoorsLocksBarriersAndSwitchDoors) {
    ScenarioBuilder b = exploredIndoor();
    b.rows(1, 1, {".....", "^^^^^"});
    b.cell(1, 3, 64).cell(2, 3, 32).cell(3, 3, 32);
    b.door(1, 2, 1, 3);                       // closed, door cell code 64: no barrier icon
    b.door(2, 2, 2, 3);                       // closed over plain floor
    b.door(3, 2, 3, 3, 0, 0, /*open*/ true);  // open
    b.barrier(10, 10, 11, 10);
    b.switchDoor(12, 10, 4, 2);          // without trap
    b.switchDoor(14, 10, 5, 2, 15, 10);  // with a trap plate
    b.party(30, 20, Facing::North);
    start(b);
    EXPECT_EQ(icons(1, 3), (Icons{{32, 0}, {33, 0}, {34, 0}}));
    EXPECT_EQ(icons(2, 3), (Icons{{1, 0}, {51, 0}, {34, 0}}));
    EXPECT_EQ(icons(3, 3), (Icons{{1, 0}}));
    EXPECT_EQ(icons(1, 2), (Icons{{0, 0}, {9, 0}, {48, 0}}));  // locks turned to their side
    EXPECT_EQ(icons(3, 2), (Icons{{0, 0}, {9, 0}, {49, 0}}));
    EXPECT_EQ(icons(11, 10), (Icons{{0, 0}, {51, 0}}));
    EXPECT_EQ(icons(10, 10), (Icons{{0, 0}, {47, 0}}));
    EXPECT_EQ(icons(12, 10), (Icons{{0, 0}, {51, 0}}));
    EXPECT_EQ(icons(4, 2), (Icons{{0, 0}, {9, 0}, {48, 0}}));
    EXPECT_EQ(icons(14, 10), (Icons{{0, 0}}));
    EXPECT_EQ(icons(15, 10), (Icons{{0, 0}, {47, 0}}));
}

TEST_F(MazeTest, BaseModeTwoHidesDoorsBarriersSwitchDoorsAndTerminals) {
    ScenarioBuilder b = exploredIndoor();
    b.cell(1, 2, 18).cell(1, 3, 32).door(1, 2, 1, 3);
    b.barrier(10, 10, 11, 10);
    b.switchDoor(12, 10, 4, 2);
    b.cell(20, 5, 1).cell(20, 6, 0x53).terminal(20, 5, 20, 6);
    b.party(30, 20, Facing::North);
    b.baseMode(1);
    start(b);
    EXPECT_EQ(icons(1, 3).size(), 3u);
    EXPECT_EQ(icons(20, 5), (Icons{{0, 0}, {44, 0}}));

    reload(b.baseMode(2));
    maze->tick();
    EXPECT_EQ(icons(1, 3), (Icons{{1, 0}}));
    EXPECT_EQ(icons(1, 2), (Icons{{0, 0}, {9, 0}}));
    EXPECT_EQ(icons(11, 10), (Icons{{0, 0}}));
    EXPECT_EQ(icons(10, 10), (Icons{{0, 0}}));
    EXPECT_EQ(icons(12, 10), (Icons{{0, 0}}));
    EXPECT_EQ(icons(20, 5), (Icons{{0, 0}}));
}

TEST_F(MazeTest, PilesPartyCarriersPostsAndLifts) {
    ScenarioBuilder b = exploredIndoor();
    b.rows(1, 1, {"....", "v..O"});
    b.pile(1, 2, {{5, 1}});  // in the fixture opening south
    b.pile(2, 1, {{5, 2}});  // on the floor
    b.carrier(3, 1);
    b.post(4, 2);      // the code-46 object at (4, 2) is a post
    b.cell(6, 2, 46);  // this one is not
    b.party(1, 1, Facing::East);
    b.levelBlock(1, 0, 2).levelOffset(1, 16, 0);
    b.cell(8, 4, 54).cell(24, 4, 54).liftStop(8, 4).liftStop(24, 4);
    start(b);
    EXPECT_EQ(icons(1, 2), (Icons{{0, 0}, {9, 2}, {21, 2}}));
    EXPECT_EQ(icons(2, 1), (Icons{{1, 0}, {22, 0}}));
    EXPECT_EQ(icons(3, 1), (Icons{{1, 0}, {40, 0}}));
    EXPECT_EQ(icons(1, 1), (Icons{{1, 0}, {41, 3}}));  // facing east: a quarter turn clockwise
    EXPECT_EQ(icons(4, 2), (Icons{{6, 0}}));           // a post: no loose-object mark
    EXPECT_EQ(icons(6, 2), (Icons{{6, 0}, {45, 0}}));
    EXPECT_EQ(icons(8, 4), (Icons{{20, 0}, {24, 0}}));
    EXPECT_EQ(icons(24, 4), (Icons{{20, 0}, {25, 0}}));
}

TEST_F(MazeTest, FogHidesEverythingUnexploredUnlessTheFullMazeIsShown) {
    ScenarioBuilder b;
    b.indoor().rows(1, 1, {"...."}).explored(2, 1).party(1, 1, Facing::North).pile(3, 1, {{5, 1}});
    start(b);
    EXPECT_EQ(icons(1, 1), (Icons{{52, 0}}));
    EXPECT_EQ(icons(3, 1), (Icons{{52, 0}}));
    EXPECT_EQ(icons(2, 1), (Icons{{1, 0}}));

    // The option changes the map at the next tick only.
    maze->setShowFullMaze(true);
    EXPECT_EQ(icons(1, 1), (Icons{{52, 0}}));
    maze->tick();
    EXPECT_EQ(icons(1, 1), (Icons{{1, 0}, {41, 0}}));
    EXPECT_EQ(icons(3, 1), (Icons{{1, 0}, {22, 0}}));
}

// The fog covers exactly the unexplored cells up to the grid's last column
// and row: an explored cell there shows what lies in it.
TEST_F(MazeTest, FogStopsAtExploredCellsOnTheGridsEdges) {
    ScenarioBuilder b;
    b.indoor().rows(60, 30, {"....", "...."});
    b.explored(63, 30).explored(63, 31).explored(62, 31).explored(0, 31);
    b.party(62, 31, Facing::North);
    start(b);
    ASSERT_TRUE(maze->isMapShown());
    EXPECT_EQ(icons(63, 30), (Icons{{1, 0}}));
    EXPECT_EQ(icons(63, 31), (Icons{{1, 0}}));
    EXPECT_EQ(icons(62, 31), (Icons{{1, 0}, {41, 0}}));
    EXPECT_EQ(icons(62, 30), (Icons{{52, 0}}));
    EXPECT_EQ(icons(61, 31), (Icons{{52, 0}}));
    EXPECT_EQ(icons(63, 0), (Icons{{52, 0}}));
}

TEST_F(MazeTest, OutdoorMapsUseTheSimplerRules) {
    ScenarioBuilder b;
    b.outdoor().exploreAll().fill(32);
    b.cell(2, 2, 46).post(2, 2);
    b.cell(3, 2, 5).wallMark(3, 2, 0);
    b.cell(4, 2, 16).pile(4, 2, {{5, 1}});
    b.cell(5, 2, 30).cell(6, 2, 75).cell(7, 2, 40);
    b.party(10, 10, Facing::South);
    start(b);
    ASSERT_TRUE(maze->isMapShown());
    EXPECT_EQ(icons(2, 2), (Icons{{6, 0}}));
    EXPECT_EQ(icons(3, 2), (Icons{{1, 0}}));
    EXPECT_EQ(icons(4, 2), (Icons{{1, 0}}));
    EXPECT_EQ(icons(5, 2), (Icons{{2, 0}}));
    EXPECT_EQ(icons(6, 2), (Icons{{35, 0}, {36, 1}}));
    EXPECT_EQ(icons(7, 2), (Icons{{1, 0}}));
    EXPECT_EQ(icons(10, 10), (Icons{{1, 0}, {41, 2}}));
}

TEST_F(MazeTest, StationOrNoGameShowsNoMap) {
    start(exploredIndoor().station());
    EXPECT_FALSE(maze->isMapShown());
    EXPECT_TRUE(icons(0, 0).empty());

    reload(exploredIndoor().gameRunning(false));
    maze->tick();
    EXPECT_FALSE(maze->isMapShown());
    EXPECT_EQ(window.invalidated.back(), (Rect{0, 0, view::kMapWidth, view::kMapHeight}));
}

// Every table coordinate is a byte the game (or garbage) wrote: cells off the
// 64 x 32 grid have no sprite list and are skipped.
TEST_F(MazeTest, PositionsOffTheGridAreSkipped) {
    ScenarioBuilder b = exploredIndoor();
    b.wallMark(63, 200, 0).door(62, 255, 63, 40).barrier(200, 3, 3, 200);
    b.switchDoor(63, 63, 63, 255, 63, 100).pile(255, 255, {{5, 1}}).carrier(64, 31);
    b.post(63, 63).codePanel(63, 63, 0x10).terminal(63, 60, 63, 255);
    b.partyStoredFacing(5000, 31, 0);
    b.pileWithLength(3, 3, 0);  // a record that would never let the walk end
    start(b);
    EXPECT_TRUE(maze->isMapShown());
    std::vector<Icons> lists;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) lists.push_back(icons(x, y));
    click(10, 10);
    maze->tick();  // a route from a party off the grid: none
    EXPECT_TRUE(maze->getRouteLines().empty());
    std::vector<std::uint32_t> pixels(view::kMainWidth * view::kMainHeight, 0);
    DrawingContextClipper context(view::kMainWidth, view::kMainHeight, pixels.data());
    maze->draw(context);
    EXPECT_EQ(unpaintedMapPixels(pixels), 0);

    // Every cell shows what the same area shows without the entries off the
    // grid (the party stays where it is, off the grid too).
    ScenarioBuilder onGrid = exploredIndoor();
    onGrid.partyStoredFacing(5000, 31, 0);
    onGrid.pileWithLength(3, 3, 0);
    start(onGrid);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            EXPECT_EQ(icons(x, y), lists[static_cast<std::size_t>(y * 64 + x)]) << "cell " << x << "," << y;
}

TEST_F(MazeTest, RandomImagesNeverReadOrWriteOutOfBounds) {
    // Bytes that are not a game area, under the markers of a running game.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 4; ++round) {
        ScenarioBuilder b;
        b.indoor();
        for (int offset = 111616; offset < 128000; ++offset) {
            seed = seed * 1103515245u + 12345u;
            b.poke(offset, static_cast<std::uint8_t>(seed >> 16));
        }
        if (round == 0)
            start(b);
        else
            reload(b);
        maze->setShowFullMaze(round % 2 == 0);
        maze->tick();
        for (int y = 0; y < 32; y += 3) pointAt(y * 2, y);
        click(20, 20);
        maze->tick();
        std::vector<std::uint32_t> pixels(view::kMainWidth * view::kMainHeight, 0);
        DrawingContextClipper context(view::kMainWidth, view::kMainHeight, pixels.data());
        maze->draw(context);
        EXPECT_EQ(unpaintedMapPixels(pixels), 0) << "round " << round;
    }
}

}  // namespace
}  // namespace overseer::testing

namespace overseer::testing {
namespace {

TEST(GuiMazePictures, MissingPicturesStopStartUp) {
    namespace fs = std::filesystem;
    const fs::path saved = fs::current_path();
    fs::path empty;
    do {
        empty = fs::temp_directory_path() / ("overseer-maze-" + std::to_string(std::random_device{}()));
    } while (!fs::create_directory(empty));
    fs::current_path(empty);
    try {
        GuiMaze maze;
        ADD_FAILURE() << "no pictures, no view";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot load pictures.");
    }
    fs::current_path(saved);
    fs::remove(empty);
}

}  // namespace
}  // namespace overseer::testing
