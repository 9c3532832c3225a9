// Partial repaints: after any sequence of events the window shows exactly what
// a repaint of the whole window would show, and a tick that brought nothing
// new asks for nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "draw/DrawingContextClipper.h"
#include "game/GameState.h"
#include "scenario/DemoTour.h"
#include "scenario/DenseIndoor.h"
#include "ui/MouseInterface.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/RefreshInterface.h"
#include "views/monitor/GuiMonitor.h"
#include "views/ViewGeometry.h"

namespace overseer::testing {
namespace {

constexpr int kWidth = view::kMainWidth;
constexpr int kHeight = view::kMainHeight;

// The refresh of an image the test changes itself; it says whether the last
// refresh changed anything, as the application does.
class ScriptedRefresh : public RefreshInterface {
public:
    explicit ScriptedRefresh(GameState& state) : game(state) {}
    bool refresh() override { return game.detectGame(); }
    bool snapshotChanged() const override { return changed; }
    GameState& game;
    bool changed = true;
};

// A window with a frame buffer: repaint requests pile up until paint, which
// repaints each of them as the platform does (a context clipped to the
// rectangle over the kept frame buffer).
class PaintingWindow : public WindowInterface {
public:
    PaintingWindow(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
    void invalidate(int32_t x, int32_t y, int32_t w, int32_t h) override {
        const int left = std::max(x, 0);
        const int top = std::max(y, 0);
        const int right = std::min(x + w, width);
        const int bottom = std::min(y + h, height);
        if (right > left && bottom > top) pending.push_back({left, top, right - left, bottom - top});
        ++requests;
    }
    void startTimer(int32_t) override {}
    void stopTimer() override {}

    void paint(DrawableInterface& view) {
        for (const Rect& r : pending) {
            DrawingContextClipper context(width, height, pixels.data());
            context.setViewport(0, 0, r.x, r.y, r.width, r.height);
            view.draw(context);
        }
        pending.clear();
    }

    struct Rect {
        int x, y, width, height;
    };
    int width;
    int height;
    std::vector<uint32_t> pixels;
    std::vector<Rect> pending;
    int requests = 0;
};

// The whole window painted at once over an empty frame buffer.
std::vector<uint32_t> wholePicture(DrawableInterface& view, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
    DrawingContextClipper context(width, height, pixels.data());
    view.draw(context);
    return pixels;
}

// "" when equal, else where they first differ.
std::string firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            std::ostringstream os;
            os << "pixel (" << i % static_cast<std::size_t>(width) << ", " << i / static_cast<std::size_t>(width)
               << ") shows " << std::hex << a[i] << " instead of " << b[i];
            return os.str();
        }
    }
    return "";
}

class MazeRepaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(chdir(OVERSEER_BIN_DIR), 0);
        tour = new DemoTour();
    }
    static void TearDownTestSuite() {
        delete tour;
        tour = nullptr;
    }

    void start(const std::vector<uint8_t>& image) {
        ram = image;
        game.attach(ram.data());
        maze = std::make_unique<GuiMaze>();
        ASSERT_EQ(maze->init(&window, &game, &refresh), 0);
        monitor = std::make_unique<GuiMonitor>();
        ASSERT_EQ(monitor->init(&monitorWindow, &game, maze.get()), 0);
        // The window's first paint is of all of it.
        window.invalidate(0, 0, kWidth, kHeight);
        monitorWindow.invalidate(0, 0, GuiMonitor::kWidth, GuiMonitor::kHeight);
    }

    // The tour's image of a frame, built once.
    const std::vector<uint8_t>& tourImage(int frame) {
        auto it = images.find(frame);
        if (it == images.end()) it = images.emplace(frame, tour->ram(frame)).first;
        return it->second;
    }

    void tick(bool changed) {
        refresh.changed = changed;
        maze->tick();
        monitor->tick();
    }

    // Paints what was asked for and compares both windows with a repaint of
    // the whole.
    void expectWholePictures(const std::string& step) {
        window.paint(*maze);
        monitorWindow.paint(*monitor);
        const std::string main = firstDifference(window.pixels, wholePicture(*maze, kWidth, kHeight), kWidth);
        ASSERT_EQ(main, "") << "main window after " << step;
        const std::string small = firstDifference(
            monitorWindow.pixels, wholePicture(*monitor, GuiMonitor::kWidth, GuiMonitor::kHeight), GuiMonitor::kWidth);
        ASSERT_EQ(small, "") << "monitor after " << step;
    }

    // Random events: pointer moves over the map and the strip, presses and
    // releases (targets, check boxes), ticks with and without new RAM, the
    // emulator gone (nothing new) and back (the same bytes again).
    void drive(std::uint32_t seed, int steps, const std::vector<int>& frames) {
        std::mt19937 random(seed);
        auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
        std::ostringstream history;
        for (int step = 0; step < steps; ++step) {
            const int what = pick(100);
            if (what < 35) {
                const int x = pick(kWidth);
                const int y = pick(512);
                maze->mouseMove(x, y);
                history << " move(" << x << "," << y << ")";
            } else if (what < 45) {
                // The strip: the cursor text, or a check box to press next.
                static constexpr int kBoxes[4] = {100, 200, 350, 500};
                const int x = pick(3) == 0 ? pick(kWidth) : kBoxes[pick(4)] + pick(20);
                const int y = 512 + pick(16);
                maze->mouseMove(x, y);
                history << " move(" << x << "," << y << ")";
            } else if (what < 60) {
                maze->mouseButton(kMouseLeft);
                maze->mouseButton(0);
                history << " click";
            } else if (what < 72) {
                tick(false);
                history << " tick";
            } else if (what < 90) {
                const int frame = frames[static_cast<std::size_t>(pick(static_cast<int>(frames.size())))];
                const std::vector<uint8_t>& image = tourImage(frame);
                std::copy(image.begin(), image.end(), ram.begin());
                tick(true);
                history << " frame" << frame;
            } else {
                // The emulator went away for a few ticks and came back: a
                // whole copy brings the same bytes again.
                tick(false);
                tick(false);
                tick(true);
                history << " gone-and-back";
            }
            expectWholePictures("seed " + std::to_string(seed) + ":" + history.str());
            if (HasFatalFailure()) return;
            // Keep the message short: the last few events tell the story.
            if (history.tellp() > 600) {
                const std::string s = history.str();
                history.str(s.substr(s.size() - 300));
                history.seekp(0, std::ios::end);
            }
        }
    }

    static DemoTour* tour;
    std::map<int, std::vector<uint8_t>> images;
    std::vector<uint8_t> ram;
    GameState game;
    ScriptedRefresh refresh{game};
    PaintingWindow window{kWidth, kHeight};
    PaintingWindow monitorWindow{GuiMonitor::kWidth, GuiMonitor::kHeight};
    std::unique_ptr<GuiMaze> maze;
    std::unique_ptr<GuiMonitor> monitor;
};

DemoTour* MazeRepaintTest::tour = nullptr;

TEST_F(MazeRepaintTest, RandomEventsOnTheTourLeaveTheWholePicture) {
    // Frames from the whole tour: no game, the base walked step by step, the
    // outdoor area, the station; consecutive frames are single party steps.
    std::vector<int> frames;
    const int n = tour->frameCount();
    for (int i = 0; i < n; i += std::max(1, n / 40)) {
        frames.push_back(i);
        if (i + 1 < n) frames.push_back(i + 1);
    }
    start(tourImage(frames[frames.size() / 2]));
    tick(true);
    expectWholePictures("the first tick");
    for (std::uint32_t seed : {1u, 2u, 3u}) drive(seed, 150, frames);
}

TEST_F(MazeRepaintTest, RandomEventsOnTheDenseAreaLeaveTheWholePicture) {
    // Every kind of marker: connectors, posts, code panels, obstacles with
    // four positions, a long route with lanes.
    ScenarioBuilder b = DenseIndoor::build();
    start(b.build());
    tick(true);
    maze->mouseMove(16 * DenseIndoor::kGoalX + 8, 16 * DenseIndoor::kGoalY + 8);
    maze->mouseButton(kMouseLeft);
    tick(false);
    expectWholePictures("a route to the far end");
    // The party at other places of the same area: new routes.
    std::vector<std::vector<uint8_t>> steps;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {1, 2}}) {
        b.party(x, y, Facing::East);
        images[-1 - static_cast<int>(images.size())] = b.build();
    }
    std::vector<int> frames;
    for (const auto& entry : images) frames.push_back(entry.first);
    drive(7, 150, frames);
}

TEST_F(MazeRepaintTest, ATickThatBringsNothingNewAsksForNothing) {
    const int frame = tour->frameCount() / 2;
    start(tourImage(frame));
    tick(true);
    window.paint(*maze);
    monitorWindow.paint(*monitor);
    const int before = window.requests;
    const int monitorBefore = monitorWindow.requests;
    for (int i = 0; i < 4; ++i) tick(false);
    EXPECT_EQ(window.requests, before);
    EXPECT_EQ(monitorWindow.requests, monitorBefore);
    // The same bytes read again (a tick that says it changed) rebuild, but
    // every cell shows what it showed: nothing to repaint either.
    tick(true);
    EXPECT_EQ(window.requests, before);
    EXPECT_EQ(monitorWindow.requests, monitorBefore);

    // A click on a new cell is a change the next tick must draw even with
    // nothing new from the emulator: the frame moves there.
    maze->mouseMove(16 * 10 + 3, 16 * 10 + 3);
    window.paint(*maze);
    maze->mouseButton(kMouseLeft);
    const int clicked = window.requests;
    tick(false);
    EXPECT_GT(window.requests, clicked);
    expectWholePictures("a click and a tick");
}

}  // namespace
}  // namespace overseer::testing
