// Window on the Win32 window system, under a real window system (Wine on an X
// server, or Windows): the class, the sizes, the window procedure's messages,
// painting from the frame buffer and the end of the message loop.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "draw/DrawingContextInterface.h"
#include "ui/Window.h"

namespace overseer {
namespace {

// The extended styles of the small window in these tests. They must come out as the bits 0x20000,
// 0x80 and 0x8, which the first test checks together as 0x20088.
constexpr uint32_t kMonitorStyle = Window::kStyleStaticEdge | Window::kStyleToolWindow | Window::kStyleTopmost;

// Gives the tests the system's own handle, so that they can question and message the window
// through Win32 directly instead of relying on what Window reports about itself.
HWND hwndOf(const Window& w) { return reinterpret_cast<HWND>(platform::systemWindowId(w.handle())); }

SIZE clientSize(HWND hwnd) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// Everything a window hands to its view, written down.
class Recorder final : public DrawableInterface, public MouseInterface, public TimerInterface {
public:
    std::vector<SIZE> resizes;
    std::vector<std::pair<int32_t, int32_t>> moves;
    std::vector<int32_t> buttons;
    int ticks = 0;
    int paints = 0;
    // Laid out as 0x00RRGGBB. Tests change it between paints to tell freshly drawn pixels from old
    // ones.
    uint32_t colour = 0x00336699;

    void resize(int32_t w, int32_t h) override { resizes.push_back({w, h}); }
    void draw(DrawingContextInterface& context) override {
        ++paints;
        // Fills only the clip, whose right and bottom edges are exclusive. The partial repaint
        // test depends on this: pixels outside the clip must keep their earlier colour.
        for (int32_t y = context.clipTop(); y < context.clipBottom(); ++y) {
            for (int32_t x = context.clipLeft(); x < context.clipRight(); ++x) context.row(y)[x] = colour;
        }
    }
    void mouseMove(int32_t x, int32_t y) override { moves.emplace_back(x, y); }
    void mouseButton(int32_t b) override { buttons.push_back(b); }
    void tick() override { ++ticks; }
};

// Delivers what waits in this thread's queue, without blocking.
void pumpMessages() {
    MSG msg;
    // The null window takes messages for every window of this thread. PM_REMOVE does not take a
    // WM_PAINT off the queue; only validating the window does, so this loop ends only if the
    // window procedure validates what it paints.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A quit message is dropped, so pumping goes on until the queue is empty.
        if (msg.message == WM_QUIT) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

TEST(Win32Window, OneClassForAllWindowsAndExactClientSizes) {
    Window main(platform::currentModule(), "Overseer", 1024, 512, 0);
    Window monitor(platform::currentModule(), "Overseer Monitor", 120, 90, kMonitorStyle);

    // The name carries the low 32 bits of the module's address as eight hex digits: a module at
    // 0x140000000 gives "Nonsense40000000". That is 16 characters and the terminator.
    char expected[32];
    std::snprintf(expected,
                  sizeof expected,
                  "Nonsense%08X",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(::GetModuleHandleA(nullptr))));
    for (const Window* w : {&main, &monitor}) {
        char name[64] = {};
        ::GetClassNameA(hwndOf(*w), name, sizeof name);
        EXPECT_STREQ(name, expected);
    }
    EXPECT_EQ(::GetClassLongPtrA(hwndOf(main), GCLP_WNDPROC), ::GetClassLongPtrA(hwndOf(monitor), GCLP_WNDPROC));
    EXPECT_EQ(::GetClassLongA(hwndOf(main), GCL_STYLE), static_cast<DWORD>(CS_HREDRAW | CS_VREDRAW));
    // Without a background brush the default erase paints nothing, so the window's surface comes
    // from its own painting alone.
    EXPECT_EQ(::GetClassLongPtrA(hwndOf(main), GCLP_HBRBACKGROUND), 0);

    // Masked, because the system may add extended style bits of its own.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongA(hwndOf(monitor), GWL_EXSTYLE)) & 0x20088u, 0x20088u);
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongA(hwndOf(main), GWL_STYLE)) & WS_OVERLAPPEDWINDOW,
              static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    EXPECT_FALSE(::IsWindowVisible(hwndOf(main)));  // created hidden
    EXPECT_EQ(clientSize(hwndOf(main)).cx, 1024);
    EXPECT_EQ(clientSize(hwndOf(main)).cy, 512);
    EXPECT_EQ(clientSize(hwndOf(monitor)).cx, 120);
    EXPECT_EQ(clientSize(hwndOf(monitor)).cy, 90);

    Recorder view;
    main.setDrawable(&view);
    main.setClientSize(1024, 528);
    EXPECT_EQ(clientSize(hwndOf(main)).cy, 528);
    // Exactly two reports are expected from attaching the view and changing the size, the second
    // with the new height. The assertion also guards the index below.
    ASSERT_EQ(view.resizes.size(), 2u);
    EXPECT_EQ(view.resizes[1].cy, 528);
}

TEST(Win32Window, DraggingABorderKeepsTheSize) {
    Window w(platform::currentModule(), "Overseer Monitor", 120, 90, kMonitorStyle);
    RECT outer{};
    ::GetWindowRect(hwndOf(w), &outer);
    // The outer rectangle as if the bottom right corner had been pulled 50 pixels right and 40
    // down.
    RECT dragged{outer.left, outer.top, outer.right + 50, outer.bottom + 40};
    // WM_SIZING passes the proposed rectangle by pointer. The window procedure corrects it in
    // place and answers TRUE, so the result can be read as soon as SendMessageA returns.
    EXPECT_EQ(::SendMessageA(hwndOf(w), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&dragged)), TRUE);
    EXPECT_EQ(dragged.right - dragged.left, outer.right - outer.left);
    EXPECT_EQ(dragged.bottom - dragged.top, outer.bottom - outer.top);
}

TEST(Win32Window, PointerAndTimerMessagesReachTheHandlers) {
    Window w(platform::currentModule(), "Overseer", 200, 100, 0);
    Recorder view;
    const HWND hwnd = hwndOf(w);
    // Nothing attached: ignored.
    EXPECT_EQ(::SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0), 0);
    w.setMouseHandler(&view);
    w.setTimerHandler(&view);

    // The state tells what is held after the event, in the handler's own bits. Right button with
    // control is 2 + 8 = 10 in the system's key word but must arrive as 34, so the word cannot be
    // passed through unchanged.
    const struct {
        UINT message;
        WPARAM keys;
        int32_t state;
    } presses[] = {{WM_LBUTTONDOWN, MK_LBUTTON, 1},
                   {WM_LBUTTONUP, 0, 0},
                   {WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 34},
                   {WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT, 20},
                   {WM_MBUTTONUP, MK_LBUTTON | MK_RBUTTON, 3}};
    for (const auto& p : presses) EXPECT_EQ(::SendMessageA(hwnd, p.message, p.keys, 0), 0);
    ASSERT_EQ(view.buttons.size(), std::size(presses));
    for (std::size_t i = 0; i < std::size(presses); ++i) EXPECT_EQ(view.buttons[i], presses[i].state) << i;

    // Positions are the two unsigned 16-bit halves of the position word.
    ::SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(17, 42));
    ::SendMessageA(hwnd, WM_MOUSEMOVE, 0, static_cast<LPARAM>(0xFFFEFFFFu));
    ASSERT_EQ(view.moves.size(), 2u);
    EXPECT_EQ(view.moves[0], std::make_pair(17, 42));
    // The low half is x and the high half is y. Read as signed they would be -1 and -2.
    EXPECT_EQ(view.moves[1], std::make_pair(0xFFFF, 0xFFFE));

    // Only the window's own timer ticks, and only while it runs.
    ::SendMessageA(hwnd, WM_TIMER, 1, 0);
    EXPECT_EQ(view.ticks, 0);  // not started yet
    w.startTimer(500);
    // A second start must replace the first interval, which the timing below proves.
    w.startTimer(20);
    ::SendMessageA(hwnd, WM_TIMER, 2, 0);
    EXPECT_EQ(view.ticks, 0);
    const DWORD start = ::GetTickCount();
    // Ends at the third tick or gives up after five seconds. The unsigned subtraction stays right
    // even when the tick count wraps.
    while (view.ticks < 3 && ::GetTickCount() - start < 5000) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        pumpMessages();
    }
    EXPECT_GE(view.ticks, 3);                    // at 20 ms, not 500 ms
    EXPECT_LT(::GetTickCount() - start, 1400u);  // three ticks at 500 ms take 1500 ms
    w.stopTimer();
    // Read after the stop. The 60 ms sleep spans three periods, so a timer still running would
    // have a message waiting for the pump to deliver.
    const int ticks = view.ticks;
    ::Sleep(60);
    pumpMessages();
    EXPECT_EQ(view.ticks, ticks);
}

TEST(Win32Window, PaintCopiesTheFrameBufferToTheScreen) {
    Window w(platform::currentModule(), "Overseer", 160, 80, 0);
    Recorder view;
    w.setDrawable(&view);
    w.show(SW_SHOWNORMAL);
    pumpMessages();
    EXPECT_GE(view.paints, 1);
    // The frame buffer holds the view's colour, blue in the low byte.
    EXPECT_EQ(w.frameBuffer()[0] & 0xFFFFFF, view.colour);

    // What the screen shows, read back through a DC of the window.
    HDC dc = ::GetDC(hwndOf(w));
    const COLORREF seen = ::GetPixel(dc, 100, 50);
    ::ReleaseDC(hwndOf(w), dc);
    // A COLORREF keeps red in the low byte, the reverse of the frame buffer, so the colour is
    // rebuilt with RGB instead of compared with view.colour.
    EXPECT_EQ(seen, RGB(0x33, 0x66, 0x99));

    // A partial repaint draws only inside its rectangle.
    view.colour = 0x00FF0000;
    // Position, then width and height: columns and rows 10 to 14. Pixel (12, 12) lies inside and
    // takes the new colour; (20, 20) lies outside and keeps the old one.
    w.invalidate(10, 10, 5, 5);
    pumpMessages();
    EXPECT_EQ(w.frameBuffer()[12 * 160 + 12] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(w.frameBuffer()[20 * 160 + 20] & 0xFFFFFF, 0x336699u);
}

// Paints each pixel with a colour that tells where it is.
class Pattern final : public DrawableInterface, public MouseInterface {
public:
    std::vector<std::pair<int32_t, int32_t>> moves;
    std::vector<RECT> clips;
    // Pixel (3, 2) gives red 111, green 106 and blue 1, or 0x6F6A01. The odd factors keep red
    // distinct for each column and green for each row below 256, so a shifted or wrongly scaled
    // picture shows up as mismatches.
    static uint32_t pixel(int32_t x, int32_t y) {
        return static_cast<uint32_t>(x * 37 % 256) << 16 | static_cast<uint32_t>(y * 53 % 256) << 8 |
               static_cast<uint32_t>((x ^ y) & 0xFF);
    }
    void resize(int32_t, int32_t) override {}
    void draw(DrawingContextInterface& context) override {
        clips.push_back({context.clipLeft(), context.clipTop(), context.clipRight(), context.clipBottom()});
        for (int32_t y = context.clipTop(); y < context.clipBottom(); ++y) {
            for (int32_t x = context.clipLeft(); x < context.clipRight(); ++x) context.row(y)[x] = pixel(x, y);
        }
    }
    void mouseMove(int32_t x, int32_t y) override { moves.emplace_back(x, y); }
    void mouseButton(int32_t) override {}
};

TEST(Win32Window, AZoomedWindowShowsEachPixelAsASquareAndTakesPointerPositionsBack) {
    Window w(platform::currentModule(), "Overseer Monitor", 120, 90, kMonitorStyle);
    w.setZoom(2);
    Pattern view;
    w.setDrawable(&view);
    w.setMouseHandler(&view);
    const HWND hwnd = hwndOf(w);
    const SIZE size = clientSize(hwnd);
    EXPECT_EQ(size.cx, 240);
    EXPECT_EQ(size.cy, 180);
    EXPECT_EQ(w.clientWidth(), 120) << "the frame buffer stays in client pixels";
    w.show(SW_SHOWNORMAL);
    pumpMessages();

    HDC dc = ::GetDC(hwnd);
    int wrong = 0;
    // Steps of 3 over squares of 2 land on both halves of the squares: screen column 0 is the
    // first half of pixel 0, column 3 the second half of pixel 1. Mismatches are counted, so a bad
    // picture gives one failure instead of thousands.
    for (int y = 0; y < 180; y += 3) {
        for (int x = 0; x < 240; x += 3) {
            const uint32_t p = Pattern::pixel(x / 2, y / 2);
            wrong += ::GetPixel(dc, x, y) != RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF);
        }
    }
    ::ReleaseDC(hwnd, dc);
    EXPECT_EQ(wrong, 0) << "screen pixels that are not the frame buffer's, doubled";

    // Two rectangles far apart are painted apart, in client pixels.
    view.clips.clear();
    w.invalidate(2, 3, 4, 5);
    w.invalidate(100, 80, 10, 10);
    pumpMessages();
    // Merging both rectangles into their bounding box would give a single clip from (2, 3) to
    // (110, 90) and fail here.
    ASSERT_EQ(view.clips.size(), 2u);
    EXPECT_EQ(view.clips[0].left, 2);
    EXPECT_EQ(view.clips[0].bottom, 8);
    EXPECT_EQ(view.clips[1].right, 110);

    // The pointer at screen pixel (2x + 1, 2y + 1) is at client pixel (x, y).
    ::SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(2 * 37 + 1, 2 * 61 + 1));
    ASSERT_EQ(view.moves.size(), 1u);
    // Halving rounds down: 75 becomes 37 and 123 becomes 61.
    EXPECT_EQ(view.moves[0], std::make_pair(37, 61));
}

TEST(Win32Window, ClosingAWindowEndsTheLoopWithCodeZero) {
    Window main(platform::currentModule(), "Overseer", 100, 50, 0);
    Window monitor(platform::currentModule(), "Overseer Monitor", 120, 90, kMonitorStyle);
    main.show(SW_SHOWNORMAL);
    monitor.show(SW_SHOWNORMAL);
    // Taken before the close, since the system window is gone by the time it is checked.
    const HWND closed = hwndOf(monitor);
    ::PostMessageA(closed, WM_CLOSE, 0, 0);
    // The close was posted, not sent, so it is handled inside this loop. Closing either window has
    // to end it: here the main window is still open when the loop returns.
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_FALSE(::IsWindow(closed));
    EXPECT_TRUE(::IsWindow(hwndOf(main)));
}

}  // namespace
}  // namespace overseer
