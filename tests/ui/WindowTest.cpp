#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "draw/DrawingContextClipper.h"
#include "support/ChildProcess.h"
#include "support/XSession.h"
#include "views/ViewGeometry.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace overseer {
namespace {

using testing::Child;
using testing::spawnChild;
using testing::waitChild;

// A view that records what the window tells it and paints its clip rectangle
// in one colour, as a clipped primitive covering the whole window would.
struct RecordingView : DrawableInterface, MouseInterface, TimerInterface {
    struct Clip {
        int32_t left, top, right, bottom;
        bool operator==(const Clip&) const = default;
    };
    std::vector<std::pair<int32_t, int32_t>> resizes;
    std::vector<Clip> draws;
    std::vector<std::pair<int32_t, int32_t>> moves;
    std::vector<int32_t> buttons;
    int ticks = 0;
    std::vector<std::chrono::steady_clock::time_point> tickTimes;
    uint32_t colour = 0xFFFF0000;  // opaque red
    std::function<void()> onButton;

    void resize(int32_t w, int32_t h) override { resizes.emplace_back(w, h); }
    void draw(DrawingContextInterface& c) override {
        draws.push_back({c.clipLeft(), c.clipTop(), c.clipRight(), c.clipBottom()});
        for (int32_t y = c.clipTop(); y < c.clipBottom(); ++y) {
            uint32_t* row = c.row(y);
            for (int32_t x = c.clipLeft(); x < c.clipRight(); ++x) {
                row[x] = colour;
            }
        }
    }
    void mouseMove(int32_t x, int32_t y) override { moves.emplace_back(x, y); }
    void mouseButton(int32_t b) override {
        buttons.push_back(b);
        if (onButton) onButton();
    }
    void tick() override {
        ++ticks;
        tickTimes.push_back(std::chrono::steady_clock::now());
    }
};

// Runs the message loop for about ms milliseconds, driven by the timer of a
// hidden window of its own, or until a handler quits it sooner.
struct QuitOnTick : TimerInterface {
    void tick() override { platform::postQuit(0); }
};
int runFor(int ms) {
    Window driver(platform::currentModule(), "driver", 8, 8, 0);
    QuitOnTick quit;
    driver.setTimerHandler(&quit);
    driver.startTimer(ms);
    return runMessageLoop();
}

// Runs the message loop in short turns until the condition holds (what the
// X server shows takes a round trip or more); false when it does not within
// the timeout.
bool runUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        runFor(10);
    }
    return true;
}

uint64_t xid(const Window& w) { return platform::systemWindowId(w.handle()); }

bool hasSize(const Window& window, int width, int height) {
    int w = 0, h = 0;
    return testing::xWindowSize(xid(window), w, h) && w == width && h == height;
}

// Whether the X server shows the window (mapped, and its parents too).
bool viewable(const Window& window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(display, static_cast<::Window>(xid(window)), &attributes) != 0;
    XCloseDisplay(display);
    return known && attributes.map_state == IsViewable;
}

constexpr uint32_t kMonitorStyle = Window::kStyleStaticEdge | Window::kStyleToolWindow | Window::kStyleTopmost;

TEST(Window, ClientAreaAndFrameBufferHaveTheExactSizeGiven) {
    Window monitor(
        platform::currentModule(), "Overseer Monitor", view::kMonitorWidth, view::kMonitorHeight, kMonitorStyle);
    Window main(platform::currentModule(), "Overseer", view::kMapWidth, view::kMapHeight, 0);
    monitor.show(1);
    main.show(1);
    runUntil([&] {
        return hasSize(monitor, view::kMonitorWidth, view::kMonitorHeight) &&
               hasSize(main, view::kMapWidth, view::kMapHeight);
    });

    int w = 0, h = 0;
    ASSERT_TRUE(testing::xWindowSize(xid(monitor), w, h));
    EXPECT_EQ(w, view::kMonitorWidth);
    EXPECT_EQ(h, view::kMonitorHeight);
    ASSERT_TRUE(testing::xWindowSize(xid(main), w, h));
    EXPECT_EQ(w, view::kMainWidth);
    EXPECT_EQ(h, view::kMapHeight);
    ASSERT_NE(monitor.frameBuffer(), nullptr);
    // The whole buffer is writable: width x height words, stride = width.
    monitor.frameBuffer()[view::kMonitorWidth * view::kMonitorHeight - 1] = 0xFF123456;

    RecordingView view;
    main.setDrawable(&view);
    ASSERT_EQ(view.resizes.size(), 1u) << "resize is called at once on attach";
    EXPECT_EQ(view.resizes[0], std::make_pair(view::kMapWidth, view::kMapHeight));

    main.setClientSize(view::kMainWidth, view::kMainHeight);
    ASSERT_EQ(view.resizes.size(), 2u);
    EXPECT_EQ(view.resizes[1], std::make_pair(view::kMainWidth, view::kMainHeight));
    EXPECT_EQ(main.clientHeight(), view::kMainHeight);
    main.frameBuffer()[view::kMainWidth * view::kMainHeight - 1] = 0xFF000000;
    runUntil([&] { return hasSize(main, view::kMainWidth, view::kMainHeight); });
    ASSERT_TRUE(testing::xWindowSize(xid(main), w, h));
    EXPECT_EQ(w, view::kMainWidth);
    EXPECT_EQ(h, view::kMainHeight);
}

TEST(Window, PaintTouchesOnlyTheRepaintRectangleLimitedToTheFrameBuffer) {
    // Hidden, so that no exposure adds paints of its own.
    Window window(platform::currentModule(), "paint", 120, 90, 0);
    RecordingView view;
    window.setDrawable(&view);

    struct Case {
        const char* what;
        std::vector<RecordingView::Clip> invalidated;  // left, top, right, bottom
        std::vector<RecordingView::Clip> painted;
    };
    const Case cases[] = {
        {"one rectangle", {{10, 20, 40, 30}}, {{10, 20, 40, 30}}},
        {"two rectangles are painted apart",
         {{10, 10, 20, 20}, {50, 40, 60, 45}},
         {{10, 10, 20, 20}, {50, 40, 60, 45}}},
        {"one inside another is painted once", {{10, 10, 40, 40}, {20, 20, 30, 30}}, {{10, 10, 40, 40}}},
        {"limited to the frame buffer", {{100, 80, 200, 200}}, {{100, 80, 120, 90}}},
        {"negative corner", {{-5, -5, 3, 4}}, {{0, 0, 3, 4}}},
    };
    uint32_t colour = 0xFF000001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> before(window.frameBuffer(), window.frameBuffer() + 120 * 90);
        view.draws.clear();
        view.colour = ++colour;
        for (const auto& r : c.invalidated) {
            window.invalidate(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        runFor(50);
        EXPECT_EQ(view.draws, c.painted);
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 120; ++x) {
                bool inside = false;
                for (const RecordingView::Clip& p : c.painted) {
                    inside = inside || (x >= p.left && x < p.right && y >= p.top && y < p.bottom);
                }
                ASSERT_EQ(window.frameBuffer()[y * 120 + x], inside ? colour : before[y * 120 + x])
                    << "pixel " << x << "," << y;
            }
        }
    }

    // A rectangle wholly outside the frame buffer draws nothing.
    view.draws.clear();
    window.invalidate(130, 0, 10, 10);
    runFor(50);
    EXPECT_TRUE(view.draws.empty());
}

TEST(Window, PaintCopiesTheFrameBufferToTheScreenOnlyWithADrawable) {
    Window window(platform::currentModule(), "screen", 120, 90, 0);
    RecordingView view;
    view.colour = 0xFFFF0000;  // red
    window.setDrawable(&view);
    window.show(1);
    EXPECT_TRUE(runUntil([&] { return testing::xScreenPixel(xid(window), 60, 45) == 0xFF0000; }))
        << "showing the window paints it red";
    ASSERT_FALSE(view.draws.empty()) << "showing the window paints it";

    // Without a drawable a paint copies nothing: the new frame buffer content
    // never reaches the screen. (The loop paints before it runs a timer, so
    // the paint is done when runFor returns; what it sent the X server is
    // looked at below, once a later copy has arrived.)
    window.setDrawable(nullptr);
    std::fill(window.frameBuffer(), window.frameBuffer() + 120 * 90, 0xFF00FF00u);
    window.invalidate(0, 0, 120, 90);
    runFor(10);

    // With it, only the repainted rectangle is copied. Once its blue shows,
    // every copy sent before it has reached the screen too: only then does
    // the red elsewhere prove that nothing else was copied.
    view.colour = 0xFF0000FF;  // blue
    window.setDrawable(&view);
    window.invalidate(0, 0, 10, 10);
    ASSERT_TRUE(runUntil([&] { return testing::xScreenPixel(xid(window), 5, 5) == 0x0000FF; }))
        << "the repainted rectangle never showed";
    EXPECT_EQ(testing::xScreenPixel(xid(window), 60, 45), 0xFF0000) << "the paint without a drawable was copied";
    EXPECT_EQ(testing::xScreenPixel(xid(window), 15, 5), 0xFF0000) << "more than the repainted rectangle was copied";
}

// A view whose every pixel tells where it is, so that any misplaced, missing
// or smeared pixel on the screen shows.
struct PatternView : DrawableInterface, MouseInterface {
    std::vector<std::pair<int32_t, int32_t>> moves;
    uint32_t shift = 0;
    static uint32_t pixel(int32_t x, int32_t y, uint32_t shift) {
        return static_cast<uint32_t>(x * 37 % 256) << 16 | static_cast<uint32_t>(y * 53 % 256) << 8 |
               ((static_cast<uint32_t>(x ^ y) + shift) & 0xFF);
    }
    void resize(int32_t, int32_t) override {}
    void draw(DrawingContextInterface& c) override {
        for (int32_t y = c.clipTop(); y < c.clipBottom(); ++y) {
            uint32_t* row = c.row(y);
            for (int32_t x = c.clipLeft(); x < c.clipRight(); ++x) {
                row[x] = 0xFF000000u | pixel(x, y, shift);
            }
        }
    }
    void mouseMove(int32_t x, int32_t y) override {
        moves.emplace_back(x, y);
        platform::postQuit(0);
    }
    void mouseButton(int32_t) override {}
};

// The whole picture of a window that may be larger than the screen: the
// window is moved so that each part in turn lies on the screen, repainted
// there and read back, again until it shows the expected pixels (0xRRGGBB,
// for a while; then what it showed last).
std::vector<uint32_t> wholeWindowImage(uint64_t window, int width, int height,
                                       const std::function<uint32_t(int, int)>& expected) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    bool ok = true;
    for (int top = 0; top < height && ok; top += screenH) {
        for (int left = 0; left < width && ok; left += screenW) {
            // The part's far edge lands on the screen's far edge when the part is short.
            const int x0 = std::max(0, std::min(left, width - screenW));
            const int y0 = std::max(0, std::min(top, height - screenH));
            XMoveWindow(display, static_cast<::Window>(window), -x0, -y0);
            XRaiseWindow(display, static_cast<::Window>(window));
            XSync(display, False);
            const int w = std::min(screenW, width - x0);
            const int h = std::min(screenH, height - y0);
            // The window repaints what came into view.
            runUntil([&] {
                XImage* image = XGetImage(display,
                                          static_cast<::Window>(window),
                                          x0,
                                          y0,
                                          static_cast<unsigned>(w),
                                          static_cast<unsigned>(h),
                                          AllPlanes,
                                          ZPixmap);
                if (!image) {
                    ok = false;
                    return true;
                }
                bool shown = true;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const uint32_t p = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
                        pixels[static_cast<size_t>(y0 + y) * static_cast<size_t>(width) + static_cast<size_t>(x0 + x)] =
                            p;
                        shown = shown && p == expected(x0 + x, y0 + y);
                    }
                }
                XDestroyImage(image);
                return shown;
            });
        }
    }
    XMoveWindow(display, static_cast<::Window>(window), 0, 0);
    XSync(display, False);
    XCloseDisplay(display);
    runFor(150);
    if (!ok) return {};
    return pixels;
}

TEST(Window, AZoomedWindowShowsEachPixelAsASquareAndTakesPointerPositionsBack) {
    // The two windows of the program: the main window's size and the
    // monitor's, with its style.
    struct Case {
        int32_t width, height;
        uint32_t style;
    };
    for (const Case& c : {Case{view::kMainWidth, view::kMainHeight, 0u},
                          Case{view::kMonitorWidth, view::kMonitorHeight, kMonitorStyle}}) {
        SCOPED_TRACE(c.width);
        PatternView view;
        // The picture at zoom 1 first, its window gone before the zoomed one
        // comes (windows that overlap hide each other's pixels).
        std::vector<uint32_t> small;
        {
            Window plain(platform::currentModule(), "plain", c.width, c.height, c.style);
            plain.setDrawable(&view);
            plain.show(1);
            small = wholeWindowImage(
                xid(plain), c.width, c.height, [](int x, int y) { return PatternView::pixel(x, y, 0); });
        }
        Window zoomed(platform::currentModule(), "zoomed", c.width, c.height, c.style);
        zoomed.setZoom(2);
        EXPECT_EQ(zoomed.zoomFactor(), 2);
        EXPECT_EQ(zoomed.clientWidth(), c.width) << "the client size stays in client pixels";
        zoomed.setDrawable(&view);
        zoomed.setMouseHandler(&view);
        zoomed.show(1);
        runUntil([&] { return hasSize(zoomed, 2 * c.width, 2 * c.height); });

        int w = 0, h = 0;
        ASSERT_TRUE(testing::xWindowSize(xid(zoomed), w, h));
        EXPECT_EQ(w, 2 * c.width);
        EXPECT_EQ(h, 2 * c.height);
        const std::vector<uint32_t> large = wholeWindowImage(
            xid(zoomed), 2 * c.width, 2 * c.height, [](int x, int y) { return PatternView::pixel(x / 2, y / 2, 0); });
        ASSERT_EQ(small.size(), static_cast<size_t>(c.width * c.height));
        ASSERT_EQ(large.size(), static_cast<size_t>(4 * c.width * c.height));
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                wrong += small[static_cast<size_t>(y * c.width + x)] != PatternView::pixel(x, y, 0);
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels of the plain window that are not the view's";
        wrong = 0;
        for (int y = 0; y < 2 * c.height; ++y) {
            for (int x = 0; x < 2 * c.width; ++x) {
                wrong += (large[static_cast<size_t>(y * 2 * c.width + x)] & 0xFFFFFF) !=
                         (small[static_cast<size_t>(y / 2 * c.width + x / 2)] & 0xFFFFFF);
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels of the zoomed window that are not the plain one's, doubled";

        // A repaint of part of the zoomed window reaches the screen doubled,
        // and nothing around it changes (read where the window lies on the
        // screen, without moving it: a move would repaint all of it).
        view.shift = 100;
        zoomed.invalidate(5, 7, 11, 13);
        std::vector<uint32_t> part;
        runUntil([&] {
            part = testing::xWindowImage(xid(zoomed), 64, 64);
            if (part.size() != 64u * 64u) return true;
            wrong = 0;
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const bool repainted = x / 2 >= 5 && x / 2 < 16 && y / 2 >= 7 && y / 2 < 20;
                    wrong += (part[static_cast<size_t>(y * 64 + x)] & 0xFFFFFF) !=
                             PatternView::pixel(x / 2, y / 2, repainted ? 100 : 0);
                }
            }
            return wrong == 0;
        });
        ASSERT_EQ(part.size(), 64u * 64u);
        EXPECT_EQ(wrong, 0) << "pixels wrong after a repaint of part of the zoomed window";
        view.shift = 0;

        // The pointer at screen pixel (2x + 1, 2y + 1) is at client pixel (x, y).
        const int32_t x = c.width / 2 + 3;
        const int32_t y = c.height / 2 + 1;
        const Child xdotool = spawnChild({"xdotool",
                                          "mousemove",
                                          "--window",
                                          std::to_string(xid(zoomed)),
                                          std::to_string(2 * x + 1),
                                          std::to_string(2 * y + 1)});
        runFor(3000);
        EXPECT_EQ(waitChild(xdotool, 5000), 0);
        ASSERT_FALSE(view.moves.empty());
        EXPECT_EQ(view.moves.back(), std::make_pair(x, y));
    }
}

TEST(Window, StartingATimerReplacesThePreviousOne) {
    Window window(platform::currentModule(), "timer", 120, 90, 0);
    RecordingView view;
    window.setTimerHandler(&view);

    const auto start = std::chrono::steady_clock::now();
    window.startTimer(view::kMazeTickPeriodMs);
    window.startTimer(view::kMonitorTickPeriodMs);
    runFor(1000);
    // When each tick came, in milliseconds from the start. A timer is never
    // early: the k-th tick of the 125 ms timer comes k periods after the start
    // or later (the loop counts whole milliseconds: 2 ms of slack), however
    // late the loop runs. Both timers together bring a fifth tick at 500 ms;
    // the 500 ms timer alone ticks every 500 ms.
    std::vector<double> at;
    for (const auto& t : view.tickTimes) at.push_back(std::chrono::duration<double, std::milli>(t - start).count());
    ASSERT_GE(at.size(), 3u) << "too few ticks in a second to tell the period";
    std::vector<double> intervals;
    for (size_t k = 0; k < at.size(); ++k) {
        EXPECT_GE(at[k], 125.0 * static_cast<double>(k + 1) - 2) << "tick " << k + 1 << " came early";
        intervals.push_back(at[k] - (k == 0 ? 0.0 : at[k - 1]));
    }
    // Most intervals are one period: a tick the loop delivers late shortens
    // the next one, but leaves the median alone.
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    EXPECT_GE(median, 123.0);
    EXPECT_LE(median, 150.0) << "the ticks do not come every 125 ms";

    window.stopTimer();
    view.ticks = 0;
    runFor(300);
    EXPECT_EQ(view.ticks, 0);

    // A tick reaches only an attached handler.
    window.startTimer(20);
    window.setTimerHandler(nullptr);
    runFor(100);
    EXPECT_EQ(view.ticks, 0);
}

TEST(Window, PointerEventsFromTheXServerArriveWithPositionAndButtonState) {
    Window window(platform::currentModule(), "pointer", 200, 100, 0);
    RecordingView view;
    window.setMouseHandler(&view);
    window.show(1);
    runUntil([&] { return viewable(window); });

    const std::string id = std::to_string(xid(window));
    // Left press and release, Ctrl + right, Shift + middle, then a quick double
    // click that must arrive as two presses.
    const Child xdotool = spawnChild({"xdotool",   "mousemove", "--window", id,        "37",    "61",      "sleep",
                                      "0.2",       "mousedown", "1",        "mouseup", "1",     "keydown", "ctrl",
                                      "mousedown", "3",         "mouseup",  "3",       "keyup", "ctrl",    "keydown",
                                      "shift",     "mousedown", "2",        "mouseup", "2",     "keyup",   "shift",
                                      "click",     "--repeat",  "2",        "--delay", "30",    "1"});
    view.onButton = [&] {
        if (view.buttons.size() == 10) platform::postQuit(0);
    };
    runFor(5000);  // or less, once all the buttons have come
    EXPECT_EQ(waitChild(xdotool, 5000), 0);

    ASSERT_FALSE(view.moves.empty());
    EXPECT_EQ(view.moves.back(), std::make_pair(37, 61));
    const std::vector<int32_t> expected = {1, 0, 2 + 32, 32, 4 + 16, 16, 1, 0, 1, 0};
    EXPECT_EQ(view.buttons, expected);
}

TEST(Window, ClosingEitherWindowEndsTheLoopWithCodeZero) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "main window" : "monitor window");
        Window main(platform::currentModule(), "Overseer", view::kMapWidth, view::kMapHeight, 0);
        Window monitor(
            platform::currentModule(), "Overseer Monitor", view::kMonitorWidth, view::kMonitorHeight, kMonitorStyle);
        main.show(1);
        monitor.show(1);
        runFor(50);

        // Ask for the close once the loop runs, the way a window manager does;
        // if it never arrives the next tick ends the loop with another code.
        struct CloseOnTick : TimerInterface {
            uint64_t target = 0;
            bool sent = false;
            void tick() override {
                if (!sent) {
                    sent = testing::xRequestClose(target);
                } else {
                    platform::postQuit(7);
                }
            }
        } closer;
        closer.target = xid(which == 0 ? main : monitor);
        Window driver(platform::currentModule(), "driver", 8, 8, 0);
        driver.setTimerHandler(&closer);
        driver.startTimer(200);
        // The other window's timer keeps running: the close must end it all.
        Window& other = which == 0 ? monitor : main;
        RecordingView view;
        other.setTimerHandler(&view);
        other.startTimer(10);

        EXPECT_EQ(runMessageLoop(), 0);
        EXPECT_TRUE(closer.sent);
    }
}

}  // namespace
}  // namespace overseer
