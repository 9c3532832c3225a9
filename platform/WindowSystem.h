#pragma once

#include <cstdint>
#include <functional>

// The windowing services that Window and the application shell need from the
// operating system: one process-wide window class, top-level windows with a
// directly writable 32-bit frame buffer, repaint requests, per-window periodic
// timers, pointer events, the message loop and the fatal-error message box.
// Linux provides them with SDL2 (platform/sdl), Windows with Win32.
namespace overseer::platform {

// Opaque handles. A NativeWindow stays valid until destroyWindow, even after the
// user closed the window on screen.
struct NativeWindowData;
using NativeWindow = NativeWindowData*;
struct NativeBitmapData;
using NativeBitmap = NativeBitmapData*;
// The program's module instance (on Windows the HINSTANCE; unused on Linux).
using ModuleInstance = void*;

// Extended window styles, with their Windows values.
inline constexpr uint32_t kExStyleTopmost = 0x00000008;     // always on top
inline constexpr uint32_t kExStyleToolWindow = 0x00000080;  // utility window
inline constexpr uint32_t kExStyleStaticEdge = 0x00020000;  // sunken border

// A rectangle of client pixels; right and bottom excluded.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// What the message loop delivers to the object behind a native window.
class WindowEventsInterface {
public:
    // Repaint the rectangle (already marked clean): draw and copyToScreen it.
    virtual void onPaint(const Rect& dirty) = 0;
    // A period of the timer with this id elapsed.
    virtual void onTimer(uint32_t timerId) = 0;
    // The pointer moved to this client position (each a 16-bit unsigned value).
    virtual void onMouseMove(int32_t x, int32_t y) = 0;
    // A button was pressed or released: the button state after the event.
    virtual void onMouseButton(int32_t buttons) = 0;

protected:
    ~WindowEventsInterface() = default;
};

ModuleInstance currentModule();

// The process-wide registration step; false when it fails.
bool registerWindowClass(const char* className, ModuleInstance instance);

// A hidden top-level window whose client area is exactly width x height and
// which the user cannot resize. Null when creation fails.
NativeWindow createWindow(const char* title, int32_t width, int32_t height, uint32_t exStyle);
// Destroys the window on screen if it is still there and frees the handle.
void destroyWindow(NativeWindow window);
// Where the loop delivers this window's events; none until set.
void setEventHandler(NativeWindow window, WindowEventsInterface* handler);
// Resizes the client area (top-left corner kept) and asks for a full repaint.
void setClientSize(NativeWindow window, int32_t width, int32_t height);
// Shows the window a whole number of times larger (1 to 4) with
// nearest-neighbour pixels: the client size, the frame buffer, repaint
// rectangles and pointer positions stay in client pixels.
void setZoom(NativeWindow window, int32_t factor);
// Before the first window: whether the program scales its windows itself (a
// zoom was asked for) or leaves scaling to the system (on Windows a program
// unaware of the display's density, which the system enlarges).
void declareScaling(bool programScales);
// The client area's size as the platform reports it (on screen, so a zoomed
// window reports its zoomed size).
void getClientSize(NativeWindow window, int32_t& width, int32_t& height);
// The X11 window id (or HWND value) of the window, for tools that address it.
uint64_t systemWindowId(NativeWindow window);

// A top-down frame buffer of width x height 32-bit pixels (blue, green, red,
// fourth byte), stride 4 x width, owned by the returned bitmap. Null on failure.
NativeBitmap createFrameBuffer(NativeWindow window, int32_t width, int32_t height, uint32_t*& pixels);
void deleteFrameBuffer(NativeBitmap bitmap);
// Copies a rectangle of the frame buffer to the same place in the window.
void copyToScreen(NativeWindow window, NativeBitmap bitmap, const Rect& rect);

// Adds the rectangle to the window's repaint rectangle; painted when no other
// event waits. The background is not erased.
void invalidate(NativeWindow window, const Rect& rect);
// Shows the window (the whole client area then needs painting).
void showWindow(NativeWindow window, int showCommand);
// Paints the window's repaint rectangle now, if it has one.
void updateWindow(NativeWindow window);

// Starts (or restarts) the periodic timer with this id on the window; returns
// the id, 0 on failure. Ticks come through the message loop.
uint32_t startTimer(NativeWindow window, uint32_t id, uint32_t periodMs);
void stopTimer(NativeWindow window, uint32_t id);

// What the loop runs when another thread woke it.
class LoopWakeInterface {
public:
    virtual void onWake() = 0;

protected:
    ~LoopWakeInterface() = default;
};

// Where the loop delivers wake-ups; none until set. Called on the loop's
// thread before the loop runs. A wake-up that came while there was no handler
// is kept, and delivered once there is one.
void setWakeHandler(LoopWakeInterface* handler);
// From any thread, at any time (even before the loop or the windows exist):
// the loop calls the wake handler soon, on its own thread, also while the
// system runs a modal loop of its own (a window being dragged). Several
// wake-ups before it runs may give one call. Between two calls the loop lets
// a paint or a due timer through, so that wake-ups never stop the windows.
void wakeLoop();

// Runs the message loop of this thread until postQuit; returns its code.
// Closing any window ends the loop with code 0.
int runMessageLoop();
void postQuit(int code);

// The display going away under the program: the X server ended (a logout, a
// crashed session), or on Windows the session ends or the loop's desktop is
// gone. The windows cannot go on, and the usual way out (returning from the
// loop, then exit's clean-up of the display's connection) would hang or crash
// on the dead connection. So the platform writes "overseer: the display
// closed" on standard error, runs the hook set here on the windows' thread
// (what must happen at any end: the live view stopped, the user's data
// saved), and ends the process at once with kDisplayClosedExitCode, running no
// atexit handler. A hook that has not returned within kDisplayClosedGraceMs is
// cut short. The hook must not touch the windows.
inline constexpr int kDisplayClosedExitCode = 1;
inline constexpr int kDisplayClosedGraceMs = 1000;
// Replaces the hook; an empty one removes it. Set and cleared on the windows'
// thread.
void setDisplayClosedHook(std::function<void()> hook);
// The end described above; called by the platform's code when it sees the
// display go.
[[noreturn]] void endForClosedDisplay();

// The fatal-error box: a message, a title and one OK button, no owner window.
// Where no box can be shown the message goes to standard error.
void showErrorBox(const char* text, const char* title);

}  // namespace overseer::platform
