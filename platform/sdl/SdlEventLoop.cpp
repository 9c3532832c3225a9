// The windowing services on SDL2: the event loop. Repaints and timers are
// produced by the loop itself, on the main thread: like the paint and timer
// messages of Windows they come only when no other event waits, paints before
// timers, and a late timer fires once, not once per period missed. On an X
// server the loop waits on the server's connection itself (runX11Loop);
// elsewhere it waits in SDL. Wake-ups from other threads and the signals that
// end the program reach it through a pipe.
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
#include <vector>

#include "platform/sdl/SdlLoop.h"

namespace overseer::platform {

namespace sdl {

LoopState& loop() {
    static LoopState state;
    return state;
}

}  // namespace sdl

using namespace sdl;

namespace {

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

}  // namespace

namespace sdl {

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

}  // namespace sdl

namespace {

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
