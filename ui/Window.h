#pragma once

#include <cstdint>
#include <string>

#include "platform/WindowSystem.h"
#include "ui/DrawableInterface.h"
#include "ui/MouseInterface.h"
#include "ui/PaintObserverInterface.h"
#include "ui/TimerInterface.h"
#include "ui/WindowInterface.h"

namespace overseer {

// A top-level window with a fixed client size and a private 32-bit frame
// buffer of exactly that size. Its view paints into the frame buffer when the
// window asks (DrawableInterface) and receives pointer and timer events
// (MouseInterface, TimerInterface); it asks for repaints and its timer through
// WindowInterface.
class Window final : public WindowInterface, private platform::WindowEventsInterface {
public:
    // Extended styles (the Windows values).
    static constexpr uint32_t kStyleStaticEdge = platform::kExStyleStaticEdge;
    static constexpr uint32_t kStyleToolWindow = platform::kExStyleToolWindow;
    static constexpr uint32_t kStyleTopmost = platform::kExStyleTopmost;
    // The largest whole-number scale of a window on screen.
    static constexpr int32_t kMaxZoom = 4;

    // Creates the window, hidden, with a client area of exactly width x height,
    // and its frame buffer. Throws std::runtime_error: "Cannot register window
    // class name." or "Cannot create window.".
    Window(platform::ModuleInstance instance, const char* title, int32_t width, int32_t height, uint32_t extendedStyle);
    // Releases the frame buffer and the platform window.
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    platform::NativeWindow handle() const { return windowHandle; }

    // Resizes the client area (top-left corner kept), rebuilds the frame buffer
    // (its content is lost) and tells the drawable.
    void setClientSize(int32_t width, int32_t height);

    // Attaching a drawable calls its resize with the current size at once.
    void setDrawable(DrawableInterface* d);
    void setMouseHandler(MouseInterface* m) { mouseHandler = m; }
    void setTimerHandler(TimerInterface* t) { timerHandler = t; }
    // Told of every painted rectangle (the live view for browsers); none by
    // default.
    void setPaintObserver(PaintObserverInterface* o) { paintObserver = o; }

    // WindowInterface
    void invalidate(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void startTimer(int32_t periodMs) override;
    void stopTimer() override;

    // Scales the window on screen by a whole number (1 to 4) with
    // nearest-neighbour pixels; the frame buffer and pointer positions stay in
    // client pixels. Call before show.
    void setZoom(int32_t factor);
    int32_t zoomFactor() const { return zoom; }

    // Shows the window and paints it at once.
    void show(int showCommand);

    int32_t clientWidth() const { return width; }
    int32_t clientHeight() const { return height; }
    // The frame buffer: width x height pixels, rows top first, stride width.
    uint32_t* frameBuffer() const { return pixels; }

private:
    void buildFrameBuffer();

    // platform::WindowEventsInterface: the window procedure.
    void onPaint(const platform::Rect& dirty) override;
    void onTimer(uint32_t id) override;
    void onMouseMove(int32_t x, int32_t y) override;
    void onMouseButton(int32_t buttons) override;

    platform::NativeWindow windowHandle = nullptr;
    platform::NativeBitmap frameBitmap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* pixels = nullptr;
    DrawableInterface* drawable = nullptr;
    MouseInterface* mouseHandler = nullptr;
    TimerInterface* timerHandler = nullptr;
    PaintObserverInterface* paintObserver = nullptr;
    uint32_t timerId = 0;
    int32_t zoom = 1;
};

// Runs the message loop of this thread until a window is closed (code 0) or
// the loop is told to quit; returns its code.
int runMessageLoop();

}  // namespace overseer
