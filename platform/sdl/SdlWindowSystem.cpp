// The windowing services on SDL2: the windows. SDL's video subsystem stands in
// for the window class; each window has its own SDL window and a software
// frame buffer (an SDL surface) that painting copies to the window surface. A
// window keeps the rectangles asked for separately (up to a few dozen), paints
// each and hands the window system only those rectangles, in one update. A
// zoomed window is a whole number of times its client size on screen; its
// frame buffer and its pointer positions stay in client pixels. The loop that
// delivers their events, paints and timers is in SdlEventLoop.cpp.
//
// The Linux backend of platform/ (with platform/linux for the program's file
// and the data folder). Implements all of WindowSystem.h: windows, frame
// buffers, zoom, repaints, timers, pointer events, the loop and its wake-ups,
// the error box. Lacks:
// - always-on-top and the tool-window look are requests the window manager
//   may ignore; under SDL's Wayland driver the monitor is not kept on top;
// - the cheap wait on the server's connection exists on X11 only; other
//   video drivers wait in SDL;
// - declareScaling does nothing (X11 shows a window in the pixels it asks
//   for); the window class's name and showWindow's command are not used;
// - without a display the error box is a line on standard error.
#include "platform/WindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/sdl/SdlLoop.h"

namespace overseer::platform {

using namespace sdl;

namespace {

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

// The window's size on screen for its client size and zoom.
void applyWindowSize(NativeWindowData* w) { SDL_SetWindowSize(w->sdl, w->width * w->zoom, w->height * w->zoom); }

void removeTimers(NativeWindowData* w) {
    auto& timers = loop().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [w](const Timer& t) { return t.window == w; }),
                 timers.end());
}

}  // namespace

namespace sdl {

Rect wholeClientArea(NativeWindowData* w) { return {0, 0, w->width, w->height}; }

// A screen position in client pixels: divided by the zoom, rounding down.
int32_t unzoom(int32_t v, int32_t zoom) { return v >= 0 ? v / zoom : -((-v + zoom - 1) / zoom); }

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

}  // namespace sdl

namespace {

// False for a driver that shows nothing (offscreen, dummy) which the list the
// user gave in SDL_VIDEODRIVER (names separated by commas) does not name.
bool videoDriverShows(const char* driver, const char* asked) {
    if (driver == nullptr) return false;
    const std::string_view name(driver);
    if (name != "offscreen" && name != "dummy") return true;
    std::string_view list = asked == nullptr ? "" : asked;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        if (item.size() == name.size() && SDL_strncasecmp(item.data(), driver, item.size()) == 0) return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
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
    // With no display to reach, SDL falls back on its own to drivers that
    // show nothing: windows nobody sees, and a loop that polls. They are
    // taken only when the user names them.
    if (!videoDriverShows(SDL_GetCurrentVideoDriver(), SDL_getenv("SDL_VIDEODRIVER"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
void showErrorBox(const char* text, const char* title) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) != 0) {
        // No box can be shown (no display): whoever started the program from a
        // terminal still learns why it stopped.
        std::fprintf(stderr, "%s: %s\n", title, text);
    }
}

}  // namespace overseer::platform
