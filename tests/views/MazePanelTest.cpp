#include "MazeFixture.h"
#include "views/ViewGeometry.h"

namespace overseer::testing {
namespace {

class MazePanelTest : public MazeTest {
protected:
    const ControlPannel& panel() const { return maze->getControlPanel(); }
    std::string cursorText() const { return panel().getCursorLabel().text(); }
    std::string statusText() const { return panel().getStatusLabel().text(); }
    bool ticked(int i) const { return panel().box(i).isChecked(); }

    // A press (or any event with a button held) at a pixel of the strip.
    void pressAt(int x, int y, int buttons = kMouseLeft) {
        maze->mouseMove(x, y);
        maze->mouseButton(buttons);
    }
};

TEST_F(MazePanelTest, LayoutCaptionsAndInitialStates) {
    start(exploredIndoor());
    const char* captions[] = {"Full path", "Include clipboards", "Unveil all clipboards", "Show full maze"};
    const int lefts[] = {100, 200, 350, 500};
    const bool initial[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        const CheckBox& box = panel().box(i);
        EXPECT_EQ(box.getCaption().text(), captions[i]);
        EXPECT_EQ(box.getX(), lefts[i]);
        EXPECT_EQ(box.getY(), 514);
        EXPECT_EQ(box.getSize(), 12);
        EXPECT_EQ(box.getCaption().x(), lefts[i] + 15);
        EXPECT_EQ(box.getCaption().y() + box.getCaption().height(), 514 + 12);  // level with the box's bottom
        EXPECT_EQ(box.getHitWidth(), 15 + box.getCaption().width());
        EXPECT_EQ(box.isChecked(), initial[i]) << captions[i];
    }
    EXPECT_EQ(panel().getStatusLabel().x(), 650);
    EXPECT_EQ(panel().getCursorLabel().x(), 4);
}

TEST_F(MazePanelTest, CursorText) {
    start(exploredIndoor());
    EXPECT_EQ(cursorText(), "-, -");
    pointAt(12, 7);
    EXPECT_EQ(cursorText(), "12, 7");
    // The text's place on the strip is repainted, from a pixel left of it
    // to a pixel right of the longer text ("-, -" or "12, 7").
    const TextLabel& label = panel().getCursorLabel();
    EXPECT_EQ(window.invalidated.back(),
              (Rect{label.x() - 1, view::kMapHeight, label.width() + 2, view::kPanelHeight}));
}

TEST_F(MazePanelTest, StatusText) {
    struct Case {
        int mission, planet;
        std::uint32_t score;
        const char* text;
    } cases[] = {
        {0, 3, 1234, "Mission: 00001   Planet: 03   Score: 0000001234"},
        {41, -1, 0, "Mission: 00042   Planet: -1   Score: 0000000000"},
        {65535, -12, 4294967295u, "Mission: 65536   Planet: -12   Score: 4294967295"},
    };
    for (const Case& c : cases) {
        start(exploredIndoor().mission(c.mission).planet(c.planet).score(c.score));
        EXPECT_EQ(statusText(), c.text);
    }
}

TEST_F(MazePanelTest, APressOnABoxOrItsCaptionTogglesIt) {
    start(exploredIndoor());
    pressAt(99, 514);  // one pixel left of "Full path"
    EXPECT_TRUE(ticked(0));
    EXPECT_TRUE(maze->getFullPath());

    window.invalidated.clear();
    pressAt(100, 514);  // its top-left pixel
    EXPECT_FALSE(ticked(0));
    EXPECT_FALSE(maze->getFullPath());
    // The box's own rectangle, then what the rebuild the option asks for
    // changed (here nothing: there is no route).
    const int hit = panel().box(0).getHitWidth();
    ASSERT_GE(window.invalidated.size(), 1u);
    EXPECT_EQ(window.invalidated[0], (Rect{100, 514, hit, 12}));

    pressAt(100 + hit - 1, 525);  // the caption's last column, the box's last row
    EXPECT_TRUE(ticked(0));
    pressAt(100 + hit, 525);
    EXPECT_TRUE(ticked(0));

    pressAt(501, 515);
    EXPECT_TRUE(maze->getShowFullMaze());
    pressAt(351, 515);
    EXPECT_TRUE(maze->getUnveilAllClipboards());
    pressAt(201, 515);
    EXPECT_FALSE(maze->getIncludeClipboards());
}

TEST_F(MazePanelTest, AReleaseWithNoButtonChangesNothing) {
    start(exploredIndoor());
    pressAt(100, 514, 0);
    EXPECT_TRUE(ticked(0));
    // Releasing one button while another is held counts as a press.
    pressAt(100, 514, kMouseRight);
    EXPECT_FALSE(ticked(0));
}

TEST_F(MazePanelTest, OptionsThatRebuildRedrawTheRouteAtOnce) {
    ScenarioBuilder b = exploredIndoor();
    b.rows(1, 1, {".....", "##.#^", "##.##"}).door(5, 2, 3, 2, 7, 2).pile(1, 1, {{92, 7}});
    b.party(3, 1, Facing::North);
    start(b);
    click(3, 3);
    maze->tick();
    EXPECT_EQ(maze->getRouteFinder()->stepCount(), 11);
    pressAt(201, 515);  // "Include clipboards" off: straight to the lock
    EXPECT_EQ(maze->getRouteFinder()->stepCount(), 7);
}

TEST_F(MazePanelTest, TheBoxesCannotBeChangedWhileTheGameIsNotDetected) {
    start(exploredIndoor().gameRunning(false));
    pressAt(100, 514);
    EXPECT_TRUE(ticked(0));
    EXPECT_EQ(statusText(), "");
}

}  // namespace
}  // namespace overseer::testing
