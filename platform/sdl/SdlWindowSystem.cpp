// The windowing services on SDL2. SDL's video subsystem stands in for the
// window class; each window has its own SDL window and a software frame buffer
// (an SDL surface) that painting copies to the window surface. Repaints and
// timers are produced by the message loop itself, on the main thread: like the
// paint and timer messages of Windows they come only when no other event waits,
// paints before timers, and a late timer fires once, not once per period missed.
// A window keeps the rectangles asked for separately (up to a few dozen), paints
// each and hands the window system only those rectangles, in one update. A
// zoomed window is a whole number of times its client size on screen; its
// frame buffer and its pointer positions stay in client pixels.
#include "platform/WindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace overseer::platform {

struct NativeWindowData {
    SDL_Window* sdl = nullptr;  // none once the user closed the window
    Uint32 id = 0;
    WindowEventsInterface* handler = nullptr;
    int32_t width = 0;  // the client size, in client pixels
    int32_t height = 0;
    int32_t zoom = 1;         // screen pixels per client pixel, each way
    std::vector<Rect> dirty;  // the rectangles waiting for a paint
    // While a paint runs: the screen rectangles copied so far, handed to the
    // window system together when the paint ends.
    bool painting = false;
    std::vector<SDL_Rect> presented;
};

struct NativeBitmapData {
    SDL_Surface* surface = nullptr;
};

namespace {

struct Timer {
    NativeWindowData* window;
    uint32_t id;
    uint32_t period;
    Uint64 due;
};

struct LoopState {
    std::vector<NativeWindowData*> windows;
    std::vector<Timer> timers;
    bool quitPosted = false;
    int quitCode = 0;
    // Buttons down, as SDL button masks, after the last pointer event.
    Uint32 buttons = 0;
    // Shift and Ctrl as the X server reported them with the last button event
    // (bit 4 Shift, bit 5 Ctrl); -1 when the platform gives no such report.
    int32_t buttonModifiers = -1;
};

LoopState& loop() {
    static LoopState state;
    return state;
}

// Wake-ups from other threads: a flag, which the loop looks at on every
// turn, a pipe that the loop on an X server waits on beside the server's
// connection, and an SDL event for SDL's own wait. The pipe exists from the
// first wake-up or handler on, whichever comes first (a page may ask before
// the windows exist); the event only once SDL runs and a handler is set.
struct WakeState {
    WakeState() {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            pipeRead = fds[0];
            pipeWrite = fds[1];
        }
    }
    LoopWakeInterface* handler = nullptr;  // the loop's thread only
    std::atomic<bool> pending{false};
    int pipeRead = -1;
    int pipeWrite = -1;
    std::atomic<Uint32> eventType{0};
};

WakeState& wake() {
    static WakeState state;
    return state;
}

// Tells a waiting loop that a wake-up is pending.
void nudgeLoop() {
    WakeState& w = wake();
    if (w.pipeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(w.pipeWrite, &byte, 1);
    }
    if (const Uint32 type = w.eventType.load(); type != 0) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
}

// A wake-up waits for a handler that is there to take it.
bool wakeWaiting() { return wake().handler != nullptr && wake().pending.load(); }

// On the loop's thread: the handler runs once for any number of wake-ups.
// Without a handler the wake-up stays pending.
void deliverWake() {
    WakeState& w = wake();
    if (w.pipeRead >= 0) {
        char drain[64];
        while (::read(w.pipeRead, drain, sizeof drain) > 0) {
        }
    }
    if (w.handler && w.pending.exchange(false)) {
        w.handler->onWake();
    }
}

// SIGINT and SIGTERM end the loop with code 0. SDL's own handlers make a
// quit event of them, but SDL looks for it only when asked for events, which
// the loop on an X server does only when the server sent something: a signal
// that came while the loop was not waiting would wait for the next X event.
// The loop's handler notes the signal, wakes the loop through the wake pipe
// and passes the signal on to SDL's.
std::atomic<bool> quitSignalled{false};
struct sigaction sdlQuitHandlers[2];  // SIGINT's and SIGTERM's, as SDL set them

void onQuitSignal(int signal) {
    const int savedErrno = errno;
    quitSignalled.store(true);
    if (wake().pipeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake().pipeWrite, &byte, 1);
    }
    const struct sigaction& sdl = sdlQuitHandlers[signal == SIGINT ? 0 : 1];
    if ((sdl.sa_flags & SA_SIGINFO) == 0 && sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN) {
        sdl.sa_handler(signal);
    }
    errno = savedErrno;
}

void catchQuitSignals() {
    wake();  // the pipe exists before any signal can use it
    const int signals[2] = {SIGINT, SIGTERM};
    for (int i = 0; i < 2; ++i) {
        struct sigaction ours {};
        ours.sa_handler = onQuitSignal;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;
        struct sigaction previous {};
        if (::sigaction(signals[i], nullptr, &previous) == 0 && previous.sa_handler != onQuitSignal) {
            sdlQuitHandlers[i] = previous;
            ::sigaction(signals[i], &ours, nullptr);
        }
    }
}

// The quit that a signal asked for, once; whether there was one.
bool takeQuitSignal() {
    if (!quitSignalled.exchange(false)) {
        return false;
    }
    postQuit(0);
    return true;
}

// Whose turn it is between wake-ups and the windows' own work: after a
// wake-up the loop lets one paint or due timer through before the next, so
// that a server asking all the time cannot stop the windows' ticks.
struct WakeTurn {
    bool wakeMayRun = true;
    // Runs the waiting wake-up if it is its turn; whether it ran.
    bool take() {
        if (!wakeMayRun || !wakeWaiting()) {
            return false;
        }
        wakeMayRun = false;
        deliverWake();
        return true;
    }
    // The windows had their turn (or had nothing to do).
    void windowsServed() { wakeMayRun = true; }
};

NativeWindowData* findWindow(Uint32 id) {
    for (NativeWindowData* w : loop().windows) {
        if (w->sdl && w->id == id) {
            return w;
        }
    }
    return nullptr;
}

// Beyond this many separate rectangles a window repaints their union.
constexpr std::size_t kMaxDirtyRects = 32;

bool contains(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect wholeClientArea(NativeWindowData* w) { return {0, 0, w->width, w->height}; }

// A screen position in client pixels: divided by the zoom, rounding down.
int32_t unzoom(int32_t v, int32_t zoom) { return v >= 0 ? v / zoom : -((-v + zoom - 1) / zoom); }

// The window's size on screen for its client size and zoom.
void applyWindowSize(NativeWindowData* w) { SDL_SetWindowSize(w->sdl, w->width * w->zoom, w->height * w->zoom); }

void removeTimers(NativeWindowData* w) {
    auto& timers = loop().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [w](const Timer& t) { return t.window == w; }),
                 timers.end());
}

// The button state of the pointer messages: bit 0 left, 1 right, 2 middle,
// 4 Shift, 5 Ctrl; bit 3 stays 0.
int32_t buttonState() {
    const Uint32 b = loop().buttons;
    int32_t state = 0;
    if (b & SDL_BUTTON_LMASK) state |= 1;
    if (b & SDL_BUTTON_RMASK) state |= 2;
    if (b & SDL_BUTTON_MMASK) state |= 4;
    if (loop().buttonModifiers >= 0) {
        // The keys as they were when the button went down or up, whichever
        // window had the keyboard.
        return state | loop().buttonModifiers;
    }
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) state |= 16;
    if (mods & KMOD_CTRL) state |= 32;
    return state;
}

// Closing a window destroys it on screen and ends the loop, as destroying a
// window posts the quit message.
void closeWindow(NativeWindowData* w) {
    removeTimers(w);
    w->dirty.clear();
    SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
    postQuit(0);
}

void paint(NativeWindowData* w) {
    std::vector<Rect> dirty;
    dirty.swap(w->dirty);
    if (!w->handler || !w->sdl || dirty.empty()) {
        return;
    }
    // Each rectangle is painted and copied to the window surface; the window
    // system gets them all at once.
    w->painting = true;
    w->presented.clear();
    for (const Rect& r : dirty) {
        w->handler->onPaint(r);
    }
    w->painting = false;
    if (w->sdl && !w->presented.empty()) {
        SDL_UpdateWindowSurfaceRects(w->sdl, w->presented.data(), static_cast<int>(w->presented.size()));
    }
    // The storage goes back for the next paint.
    dirty.clear();
    if (w->dirty.empty()) {
        w->dirty.swap(dirty);
    }
}

void dispatch(const SDL_Event& e) {
    if (const Uint32 type = wake().eventType.load(); type != 0 && e.type == type) {
        // Only a nudge: the loop runs the wake-up at its turn.
        return;
    }
    switch (e.type) {
        case SDL_QUIT:
            postQuit(0);
            break;
        case SDL_SYSWMEVENT: {
#if defined(SDL_VIDEO_DRIVER_X11)
            // SDL reports the X event before the button event it makes of it.
            const SDL_SysWMmsg* msg = e.syswm.msg;
            if (msg && msg->subsystem == SDL_SYSWM_X11) {
                const XEvent& x = msg->msg.x11.event;
                if (x.type == ButtonPress || x.type == ButtonRelease) {
                    loop().buttonModifiers =
                        ((x.xbutton.state & ShiftMask) ? 16 : 0) | ((x.xbutton.state & ControlMask) ? 32 : 0);
                }
            }
#endif
            break;
        }
        case SDL_WINDOWEVENT: {
            NativeWindowData* w = findWindow(e.window.windowID);
            if (!w) {
                break;
            }
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    closeWindow(w);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The window surface lost its content: everything needs painting.
                    invalidate(w, wholeClientArea(w));
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) {
                break;
            }
            loop().buttons = e.motion.state;
            NativeWindowData* w = findWindow(e.motion.windowID);
            if (w && w->handler) {
                // Positions travel as two unsigned 16-bit halves of one word, in
                // client pixels.
                w->handler->onMouseMove(unzoom(e.motion.x, w->zoom) & 0xFFFF, unzoom(e.motion.y, w->zoom) & 0xFFFF);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) {
                break;
            }
            const Uint8 b = e.button.button;
            if (b != SDL_BUTTON_LEFT && b != SDL_BUTTON_RIGHT && b != SDL_BUTTON_MIDDLE) {
                break;  // the extra buttons have no message of their own
            }
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                loop().buttons |= SDL_BUTTON(b);
            } else {
                loop().buttons &= ~SDL_BUTTON(b);
            }
            NativeWindowData* w = findWindow(e.button.windowID);
            if (w && w->handler) {
                w->handler->onMouseButton(buttonState());
            }
            break;
        }
        default:
            break;
    }
}

bool hasDirtyWindow() {
    for (NativeWindowData* w : loop().windows) {
        if (w->sdl && !w->dirty.empty()) {
            return true;
        }
    }
    return false;
}

// When no event waits: one pending paint, else one due timer. Returns whether
// it delivered anything.
bool deliverIdleWork() {
    for (NativeWindowData* w : loop().windows) {
        if (w->sdl && !w->dirty.empty()) {
            paint(w);
            return true;
        }
    }
    const Uint64 now = SDL_GetTicks64();
    auto& timers = loop().timers;
    auto next =
        std::min_element(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (next == timers.end() || next->due > now) {
        return false;
    }
    next->due += next->period;
    if (next->due <= now) {
        next->due = now + next->period;
    }
    NativeWindowData* w = next->window;
    const uint32_t id = next->id;
    if (w->handler) {
        w->handler->onTimer(id);
    }
    return true;
}

// Milliseconds until the next timer is due; -1 when no timer runs.
int msUntilNextTimer() {
    const auto& timers = loop().timers;
    if (timers.empty()) {
        return -1;
    }
    Uint64 due = timers.front().due;
    for (const Timer& t : timers) {
        due = std::min(due, t.due);
    }
    const Uint64 now = SDL_GetTicks64();
    return due <= now ? 0 : static_cast<int>(std::min<Uint64>(due - now, 1000000));
}

}  // namespace

ModuleInstance currentModule() { return nullptr; }

bool registerWindowClass(const char* /*className*/, ModuleInstance /*instance*/) {
    // Frame buffers are copied to the windows by the system's own image
    // transfer, not through a 3D renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    // The registration lasts as long as the process; SDL's own connections
    // (the display, the session bus) are closed when it ends.
    std::atexit([] { SDL_Quit(); });
    // The X server going away shows up as an I/O error inside whichever Xlib
    // call meets it first (SDL's or the loop's own), on the windows' thread.
    // Xlib's own answer (exit) would run the clean-up above on the dead
    // connection; the platform's ends the program without it. Set after SDL's
    // start-up, so that nothing SDL set up replaces it.
#if defined(SDL_VIDEO_DRIVER_X11)
    XSetIOErrorHandler([](Display*) -> int { endForClosedDisplay(); });
#endif
    catchQuitSignals();
    // The keyboard state that SDL keeps follows the focused window only; the
    // modifiers of a button event come from the system's own report.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

NativeWindow createWindow(const char* title, int32_t width, int32_t height, uint32_t exStyle) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (exStyle & kExStyleToolWindow) {
        flags |= SDL_WINDOW_UTILITY;
    }
    if (exStyle & kExStyleTopmost) {
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    SDL_Window* sdl = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!sdl) {
        return nullptr;
    }
    auto* w = new NativeWindowData;
    w->sdl = sdl;
    w->id = SDL_GetWindowID(sdl);
    w->width = width;
    w->height = height;
    loop().windows.push_back(w);
    return w;
}

void destroyWindow(NativeWindow w) {
    if (!w) {
        return;
    }
    removeTimers(w);
    auto& windows = loop().windows;
    windows.erase(std::remove(windows.begin(), windows.end(), w), windows.end());
    if (w->sdl) {
        SDL_DestroyWindow(w->sdl);
    }
    delete w;
}

void setEventHandler(NativeWindow w, WindowEventsInterface* handler) { w->handler = handler; }

void setClientSize(NativeWindow w, int32_t width, int32_t height) {
    if (!w->sdl) {
        return;
    }
    // SDL keeps the top-left corner and sizes the client area itself, whatever
    // the decorations.
    w->width = width;
    w->height = height;
    applyWindowSize(w);
    invalidate(w, wholeClientArea(w));
}

void setZoom(NativeWindow w, int32_t factor) {
    if (!w->sdl || factor < 1) {
        return;
    }
    w->zoom = factor;
    applyWindowSize(w);
    invalidate(w, wholeClientArea(w));
}

void declareScaling(bool /*programScales*/) {
    // X11 does not scale windows: a window is always shown in the pixels it
    // asks for.
}

void getClientSize(NativeWindow w, int32_t& width, int32_t& height) {
    width = 0;
    height = 0;
    if (w->sdl) {
        SDL_GetWindowSize(w->sdl, &width, &height);
    }
}

void getClientOrigin(NativeWindow w, int32_t& x, int32_t& y) {
    x = 0;
    y = 0;
    if (w->sdl) {
        SDL_GetWindowPosition(w->sdl, &x, &y);
    }
}

uint64_t systemWindowId(NativeWindow w) {
    if (!w->sdl) {
        return 0;
    }
    // The X11 window is SDL's; ask it through the system window manager info.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w->sdl, &info) != SDL_TRUE) {
        return 0;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        return static_cast<uint64_t>(info.info.x11.window);
    }
#endif
    return 0;
}

NativeBitmap createFrameBuffer(NativeWindow /*w*/, int32_t width, int32_t height, uint32_t*& pixels) {
    pixels = nullptr;
    // XRGB8888: a little-endian word 0x00RRGGBB, in memory blue, green, red,
    // fourth byte (which the copy to the screen ignores).
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!s) {
        return nullptr;
    }
    if (s->pitch != 4 * width || !s->pixels) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    auto* b = new NativeBitmapData;
    b->surface = s;
    pixels = static_cast<uint32_t*>(s->pixels);
    return b;
}

void deleteFrameBuffer(NativeBitmap b) {
    if (!b) {
        return;
    }
    SDL_FreeSurface(b->surface);
    delete b;
}

namespace {

// Copies src (client pixels, inside the frame buffer) to the screen surface
// with each pixel repeated zoom times each way; dst is the screen rectangle,
// src times the zoom cut to the surface. Both surfaces have the same 32-bit
// format.
void copyZoomed(const SDL_Surface* frame, const SDL_Rect& src, SDL_Surface* screen, const SDL_Rect& dst, int32_t zoom) {
    for (int sy = 0; sy < src.h; ++sy) {
        const int top = sy * zoom;
        if (top >= dst.h) {
            break;
        }
        const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(frame->pixels) +
                                                             static_cast<ptrdiff_t>(src.y + sy) * frame->pitch) +
                           src.x;
        auto* first = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) +
                                                  static_cast<ptrdiff_t>(dst.y + top) * screen->pitch) +
                      dst.x;
        for (int dx = 0; dx < dst.w; ++dx) {
            first[dx] = from[dx / zoom];
        }
        for (int k = 1; k < zoom && top + k < dst.h; ++k) {
            auto* row = reinterpret_cast<uint8_t*>(first) + static_cast<ptrdiff_t>(k) * screen->pitch;
            std::memcpy(row, first, static_cast<size_t>(dst.w) * sizeof(uint32_t));
        }
    }
}

}  // namespace

void copyToScreen(NativeWindow w, NativeBitmap b, const Rect& rect) {
    if (!w->sdl || !b || rect.empty()) {
        return;
    }
    SDL_Surface* screen = SDL_GetWindowSurface(w->sdl);
    if (!screen) {
        return;
    }
    // The part of the rectangle that the frame buffer holds.
    SDL_Surface* frame = b->surface;
    const int32_t left = std::max(rect.left, 0);
    const int32_t top = std::max(rect.top, 0);
    const int32_t right = std::min(rect.right, frame->w);
    const int32_t bottom = std::min(rect.bottom, frame->h);
    if (right <= left || bottom <= top) {
        return;
    }
    SDL_Rect src{left, top, right - left, bottom - top};
    SDL_Rect dst{};
    const int32_t zoom = w->zoom;
    if (zoom == 1) {
        dst = src;
        if (SDL_BlitSurface(frame, &src, screen, &dst) != 0) {
            return;
        }
    } else {
        dst = SDL_Rect{src.x * zoom, src.y * zoom, src.w * zoom, src.h * zoom};
        const SDL_Rect whole{0, 0, screen->w, screen->h};
        SDL_Rect clipped{};
        if (!SDL_IntersectRect(&dst, &whole, &clipped)) {
            return;
        }
        if (screen->format->format == frame->format->format) {
            // The rectangle starts inside the surface (left and top are not
            // negative), so cutting it only shortens it.
            dst = clipped;
            if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) {
                return;
            }
            copyZoomed(frame, src, screen, dst, zoom);
            if (SDL_MUSTLOCK(screen)) {
                SDL_UnlockSurface(screen);
            }
        } else if (SDL_BlitScaled(frame, &src, screen, &dst) != 0) {
            // Another pixel format: SDL converts, picking the nearest pixel.
            return;
        }
    }
    if (dst.w <= 0 || dst.h <= 0) {
        return;
    }
    if (w->painting) {
        w->presented.push_back(dst);
    } else {
        SDL_UpdateWindowSurfaceRects(w->sdl, &dst, 1);
    }
}

void invalidate(NativeWindow w, const Rect& asked) {
    if (!w->sdl) {
        return;
    }
    // Only what the client area holds.
    const Rect rect{std::max(asked.left, 0),
                    std::max(asked.top, 0),
                    std::min(asked.right, w->width),
                    std::min(asked.bottom, w->height)};
    if (rect.empty()) {
        return;
    }
    auto& dirty = w->dirty;
    for (const Rect& r : dirty) {
        if (contains(r, rect)) {
            return;
        }
    }
    dirty.erase(std::remove_if(dirty.begin(), dirty.end(), [&rect](const Rect& r) { return contains(rect, r); }),
                dirty.end());
    if (dirty.size() < kMaxDirtyRects) {
        dirty.push_back(rect);
        return;
    }
    // Too many to keep apart: one rectangle around them all.
    Rect all = rect;
    for (const Rect& r : dirty) {
        all = unite(all, r);
    }
    dirty.assign(1, all);
}

void showWindow(NativeWindow w, int /*showCommand*/) {
    if (!w->sdl) {
        return;
    }
    SDL_ShowWindow(w->sdl);
    invalidate(w, wholeClientArea(w));
}

void updateWindow(NativeWindow w) { paint(w); }

uint32_t startTimer(NativeWindow w, uint32_t id, uint32_t periodMs) {
    if (!w->sdl || id == 0) {
        return 0;
    }
    // One timer per window and id: starting it again replaces it.
    stopTimer(w, id);
    const uint32_t period = std::max<uint32_t>(periodMs, 1);
    loop().timers.push_back({w, id, period, SDL_GetTicks64() + period});
    return id;
}

void stopTimer(NativeWindow w, uint32_t id) {
    auto& timers = loop().timers;
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [w, id](const Timer& t) { return t.window == w && t.id == id; }),
        timers.end());
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The X server connection SDL's windows live on; null under another video
// driver.
Display* xDisplay() {
    for (NativeWindowData* w : loop().windows) {
        if (!w->sdl) {
            continue;
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(w->sdl, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
            return info.info.x11.display;
        }
        return nullptr;
    }
    return nullptr;
}

// The loop on an X server. SDL looks at the connection whenever it is asked
// for events, a few system calls each time; on a quiet desktop with two timers
// that is most of the program's work. Here the connection is looked at only
// when the server sent something (or something already waits in Xlib's
// queue); a timer that falls due with nothing arrived costs one wait.
int runX11Loop(Display* display) {
    LoopState& state = loop();
    const int fd = ConnectionNumber(display);
    WakeTurn turn;
    bool pump = true;
    // Whether anything ran that may have left requests in Xlib's buffer.
    bool worked = true;
    SDL_Event e;
    while (!state.quitPosted) {
        if (takeQuitSignal()) {
            continue;
        }
        if (pump) {
            SDL_PumpEvents();
            pump = false;
            worked = true;
        }
        // 1. Events first, as the system's message queue would give them.
        if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            dispatch(e);
            worked = true;
            continue;
        }
        // 2. Then a wake-up from another thread, unless the last turn was
        //    one: the windows' work comes between two.
        if (turn.take()) {
            worked = true;
            pump = XEventsQueued(display, QueuedAlready) > 0;
            continue;
        }
        turn.windowsServed();
        // 3. Then a paint or a due timer; what they brought from the server
        //    (replies read with their requests) is looked at before the next.
        const bool painting = hasDirtyWindow();
        if (deliverIdleWork()) {
            pump = XEventsQueued(display, QueuedAlready) > 0;
            // A paint talks to the server; a timer alone (SDL flushes what
            // its own calls send) does not.
            worked = worked || painting;
            continue;
        }
        if (XEventsQueued(display, QueuedAlready) > 0) {
            pump = true;
            continue;
        }
        if (wakeWaiting()) {
            continue;  // the windows have nothing to do: the wake-up's turn
        }
        // 4. Nothing to do: send what is buffered and wait for the server or
        //    the next timer. A signal (a request to end) wakes the wait too.
        if (worked) {
            XFlush(display);
            worked = false;
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {wake().pipeRead, POLLIN, 0}};
        const int ready = ::poll(p, wake().pipeRead >= 0 ? 2 : 1, msUntilNextTimer());
        if (ready > 0 && (p[1].revents & POLLIN) != 0) {
            // A wake-up: it runs at the top of the next turn.
            char drain[64];
            while (::read(wake().pipeRead, drain, sizeof drain) > 0) {
            }
            pump = (p[0].revents & POLLIN) != 0;
            continue;
        }
        pump = ready != 0;
    }
    state.quitPosted = false;
    return state.quitCode;
}
#endif

}  // namespace

void setWakeHandler(LoopWakeInterface* handler) {
    WakeState& w = wake();
    if (handler && w.eventType.load() == 0 && SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        const Uint32 type = SDL_RegisterEvents(1);
        if (type != static_cast<Uint32>(-1)) {
            w.eventType.store(type);
        }
    }
    w.handler = handler;
    if (handler && w.pending.load()) {
        // A wake-up that came before the handler: the loop takes it at its
        // next turn, and a loop already waiting hears of it now.
        nudgeLoop();
    }
}

void wakeLoop() {
    if (wake().pending.exchange(true)) {
        return;  // a wake-up is on its way already
    }
    nudgeLoop();
}

int runMessageLoop() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Display* display = xDisplay()) {
        return runX11Loop(display);
    }
#endif
    LoopState& state = loop();
    WakeTurn turn;
    SDL_Event e;
    while (!state.quitPosted) {
        if (takeQuitSignal()) {
            continue;
        }
        if (SDL_PollEvent(&e)) {
            dispatch(e);
            continue;
        }
        if (turn.take()) {
            continue;
        }
        turn.windowsServed();
        if (deliverIdleWork() || wakeWaiting()) {
            continue;
        }
        const int wait = msUntilNextTimer();
        const int got = wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait);
        if (got) {
            dispatch(e);
        }
    }
    state.quitPosted = false;
    return state.quitCode;
}

void postQuit(int code) {
    loop().quitPosted = true;
    loop().quitCode = code;
}

void showErrorBox(const char* text, const char* title) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) != 0) {
        // No box can be shown (no display): whoever started the program from a
        // terminal still learns why it stopped.
        std::fprintf(stderr, "%s: %s\n", title, text);
    }
}

}  // namespace overseer::platform

// Builds with the leak checker: the bus library that SDL opens for its own
// purposes keeps a read buffer of its connection set-up until the process ends.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

// ... and says nothing about it on standard error, which belongs to the user.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
