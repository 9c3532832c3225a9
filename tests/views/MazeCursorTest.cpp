#include "MazeFixture.h"

#include "views/maze/HighlightSet.h"
#include "views/ViewGeometry.h"

namespace overseer::testing {
namespace {

class MazeCursorTest : public MazeTest {
protected:
    std::vector<Rect> highlightRects() const {
        std::vector<Rect> out;
        const HighlightSet& set = maze->getHighlights();
        for (int i = 0; i < set.size(); ++i) {
            Rect r{};
            set.innerRect(i, r.x, r.y, r.width, r.height);
            out.push_back(r);
        }
        return out;
    }

    // Whether the repaints asked for since mark cover every pixel of r.
    bool coveredSince(std::size_t mark, const Rect& r) const {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                bool in = false;
                for (std::size_t i = mark; i < window.invalidated.size() && !in; ++i) {
                    const Rect& q = window.invalidated[i];
                    in = x >= q.x && x < q.x + q.width && y >= q.y && y < q.y + q.height;
                }
                if (!in) return false;
            }
        return true;
    }

    // Whether any repaint asked for since mark touches r.
    bool touchedSince(std::size_t mark, const Rect& r) const {
        for (std::size_t i = mark; i < window.invalidated.size(); ++i) {
            const Rect& q = window.invalidated[i];
            if (q.x < r.x + r.width && r.x < q.x + q.width && q.y < r.y + r.height && r.y < q.y + q.height) return true;
        }
        return false;
    }

    static constexpr Rect kMap{0, 0, view::kMapWidth, view::kMapHeight};
    static constexpr Rect kPanel{0, view::kMapHeight, view::kMapWidth, view::kPanelHeight};
};

TEST_F(MazeCursorTest, AFourLevelConnectorIsNumberedFromItsLowestCell) {
    ScenarioBuilder b = exploredIndoor();
    b.levelBlock(1, 0, 2).levelBlock(2, 0, 3).levelBlock(3, 0, 4);
    b.levelOffset(1, 16, 0).levelOffset(2, 16, 0).levelOffset(3, 16, 0);
    b.cell(5, 3, 51).cell(21, 3, 50).cell(37, 3, 50).cell(53, 3, 48);
    b.party(5, 4, Facing::North);
    start(b);

    const std::size_t mark = window.invalidated.size();
    pointAt(37, 3);
    EXPECT_EQ(maze->getConnectorSpan(), (LevelSpan{5, 3, 4}));
    const int cells[4] = {5, 21, 37, 53};
    // The four numbered cells are repainted, the rest of the map is not.
    for (int c : cells) EXPECT_TRUE(coveredSince(mark, (Rect{16 * c, 48, 16, 16}))) << c;
    EXPECT_FALSE(touchedSince(mark, (Rect{0, 0, 1024, 32})));
    EXPECT_TRUE(touchedSince(mark, kPanel)) << "the cursor text";
    for (int i = 0; i < 4; ++i) {
        for (bool halo : {true, false}) {
            const TextLabel& label = maze->levelLabel(i, halo);
            EXPECT_EQ(label.text(), std::string(1, static_cast<char>('1' + i)));
            EXPECT_EQ(label.x(), 16 * cells[i] + (16 - label.width()) / 2) << i;
            EXPECT_EQ(label.y(), 48 + (16 - label.height()) / 2) << i;
        }
        // The halo is two pixels wider and higher: it lies one pixel up and left.
        EXPECT_EQ(maze->levelLabel(i, true).x(), maze->levelLabel(i, false).x() - 1);
    }

    // Another cell of the same connector: the span stays, nothing on the map
    // changes.
    const std::size_t again = window.invalidated.size();
    pointAt(21, 3);
    EXPECT_EQ(maze->getConnectorSpan(), (LevelSpan{5, 3, 4}));
    EXPECT_FALSE(touchedSince(again, kMap));

    // Off the connector the numbers go, and their cells are repainted.
    const std::size_t off = window.invalidated.size();
    pointAt(30, 10);
    for (int c : cells) EXPECT_TRUE(coveredSince(off, (Rect{16 * c, 48, 16, 16}))) << c;
}

TEST_F(MazeCursorTest, OrdinaryCellsMoveTheSpanButRepaintOnlyTheCursorText) {
    start(exploredIndoor().rows(1, 1, {"...."}));
    pointAt(2, 1);
    const std::size_t mark = window.invalidated.size();
    pointAt(3, 1);
    EXPECT_EQ(maze->getConnectorSpan(), (LevelSpan{3, 1, 1}));
    EXPECT_FALSE(touchedSince(mark, kMap));
    EXPECT_TRUE(touchedSince(mark, kPanel));
    // The same cell again changes nothing and asks for nothing.
    const std::size_t same = window.invalidated.size();
    maze->mouseMove(16 * 3 + 1, 16 * 1 + 15);
    EXPECT_EQ(window.invalidated.size(), same);
}

TEST_F(MazeCursorTest, APostAndItsItemAreFramed) {
    ScenarioBuilder b = exploredIndoor();
    b.rows(9, 9, {"....", ".O..", "...."});
    b.post(10, 10).pile(12, 10, {{100, 0}});
    start(b);
    const std::size_t mark = window.invalidated.size();
    pointAt(10, 10);
    EXPECT_EQ(highlightRects(), (std::vector<Rect>{{192, 160, 16, 16}, {160, 160, 16, 16}}));
    // Both outer frames are repainted.
    EXPECT_TRUE(coveredSince(mark, (Rect{159, 159, 18, 18})));
    EXPECT_TRUE(coveredSince(mark, (Rect{191, 159, 18, 18})));

    // Moving off clears them, and their places are repainted at once.
    const std::size_t off = window.invalidated.size();
    pointAt(11, 10);
    EXPECT_TRUE(highlightRects().empty());
    EXPECT_TRUE(coveredSince(off, (Rect{159, 159, 18, 18})));
    EXPECT_TRUE(coveredSince(off, (Rect{191, 159, 18, 18})));
}

TEST_F(MazeCursorTest, APostWhoseItemLiesNowhereIsNotFramed) {
    ScenarioBuilder b = exploredIndoor();
    b.rows(9, 9, {"...", ".O.", "..."}).post(10, 10);
    start(b);
    pointAt(10, 10);
    EXPECT_TRUE(highlightRects().empty());
}

TEST_F(MazeCursorTest, EveryPositionOfAnObstacleIsFramed) {
    // A switch door with a trap plate: trap, door cell and switch.
    ScenarioBuilder b = exploredIndoor();
    b.rows(1, 1, {".....", "##.#^", "##.##"});
    b.switchDoor(3, 2, 5, 2, 1, 1);
    b.party(3, 1, Facing::North);
    start(b);
    const std::size_t mark = window.invalidated.size();
    pointAt(5, 2);  // the switch
    EXPECT_EQ(highlightRects(), (std::vector<Rect>{{16, 16, 16, 16}, {48, 32, 16, 16}, {80, 32, 16, 16}}));
    for (const Rect& r : highlightRects())
        EXPECT_TRUE(coveredSince(mark, (Rect{r.x - 1, r.y - 1, r.width + 2, r.height + 2})));

    // A closed door whose clipboard lies in a pile: door cell, lock, item.
    ScenarioBuilder d = exploredIndoor();
    d.rows(1, 1, {".....", "##.#^", "##.##"});
    d.door(5, 2, 3, 2, 7, 3).pile(1, 1, {{93, 7}}).party(3, 1, Facing::North);
    reload(d);
    maze->tick();
    pointAt(1, 1);  // the clipboard's cell finds the door's target too
    EXPECT_EQ(highlightRects(), (std::vector<Rect>{{48, 32, 16, 16}, {80, 32, 16, 16}, {16, 16, 16, 16}}));
}

TEST(HighlightSetTest, FourHighlightsAtMostAndTheirBounds) {
    HighlightSet set;
    for (int i = 0; i < 5; ++i) set.add(16 * i, 0, 16, 16, Colour(255, 0, 0, 255));
    EXPECT_EQ(set.size(), 4);
    int x = 0, y = 0, w = 0, h = 0;
    set.bounds(x, y, w, h);
    // The left and top edges are held inside the window.
    EXPECT_EQ((Rect{x, y, w, h}), (Rect{0, 0, 65, 17}));
    // Empty, the edges stay at their extremes and the size at its floor.
    set.clear();
    set.bounds(x, y, w, h);
    EXPECT_EQ((Rect{x, y, w, h}), (Rect{2147483647, 2147483647, 1, 1}));
}

TEST_F(MazeCursorTest, ACodePanelShowsItsCodeInABoxNearTheCell) {
    ScenarioBuilder b = exploredIndoor();
    b.cell(1, 10, 0x42).codePanel(1, 10, 0x00).cell(20, 20, 0x42).codePanel(20, 20, 24 << 4);
    start(b);
    int x = 0, y = 0, w = 0, h = 0;

    std::size_t mark = window.invalidated.size();
    pointAt(1, 10);
    maze->getCodeBox().getRect(x, y, w, h);
    EXPECT_EQ((Rect{x, y, w, h}), (Rect{24, 136, 32, 32}));
    EXPECT_EQ(maze->getCodeBox().value(), 0xC6);  // order 2, 1, 0, 3
    EXPECT_TRUE(coveredSince(mark, (Rect{24, 136, 32, 32})));

    // A code word that selects no order: code 0, placed but hidden, so only
    // the old box's place is repainted.
    mark = window.invalidated.size();
    pointAt(20, 20);
    maze->getCodeBox().getRect(x, y, w, h);
    EXPECT_EQ((Rect{x, y, w, h}), (Rect{296, 296, 32, 32}));
    EXPECT_EQ(maze->getCodeBox().value(), 0);
    EXPECT_TRUE(coveredSince(mark, (Rect{24, 136, 32, 32})));
    EXPECT_FALSE(touchedSince(mark, (Rect{296, 296, 32, 32})));

    pointAt(5, 5);
    EXPECT_EQ(maze->getCodeBox().value(), -1);
}

TEST_F(MazeCursorTest, PointerOverThePanelKeepsTheCursorCell) {
    start(exploredIndoor());
    maze->mouseMove(1023, 511);
    int x = 0, y = 0;
    maze->getCursorCell(x, y);
    EXPECT_EQ(x, 63);
    EXPECT_EQ(y, 31);
    maze->mouseMove(100, 515);
    maze->getCursorCell(x, y);
    EXPECT_EQ(x, 63);
    EXPECT_EQ(y, 31);
}

TEST_F(MazeCursorTest, NothingFollowsThePointerWhileTheGameIsNotDetected) {
    start(exploredIndoor().gameRunning(false));
    pointAt(3, 3);
    maze->mouseButton(kMouseLeft);
    int x = 0, y = 0;
    maze->getCursorCell(x, y);
    EXPECT_EQ(x, -1);
    maze->getTargetCell(x, y);
    EXPECT_EQ(x, -1);
}

}  // namespace
}  // namespace overseer::testing
