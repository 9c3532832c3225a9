// What the windows and the event loop of the SDL2 backend share: the data of
// a window and of a frame buffer, the timers and the loop's state, and the few
// steps each side takes from the other.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/WindowSystem.h"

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
namespace sdl {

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

// The one loop of the process.
LoopState& loop();

// The windows' side (SdlWindowSystem.cpp).
// Paints what the window has waiting, all of it at once.
void paint(NativeWindowData* w);
// Closing a window destroys it on screen and ends the loop, as destroying a
// window posts the quit message.
void closeWindow(NativeWindowData* w);
Rect wholeClientArea(NativeWindowData* w);
// A screen position in client pixels: divided by the zoom, rounding down.
int32_t unzoom(int32_t v, int32_t zoom);

// The loop's side (SdlEventLoop.cpp).
// Makes SIGINT and SIGTERM end the loop with code 0 (see there).
void catchQuitSignals();

}  // namespace sdl

}  // namespace overseer::platform
