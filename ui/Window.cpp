#include "ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "draw/DrawingContextClipper.h"

namespace overseer {

namespace {

// The one window class of the process, shared by every window; empty until it
// is registered.
std::string& windowClassName() {
    static std::string name;
    return name;
}

// The id of every window's one timer.
constexpr uint32_t kTimerId = 1;

}  // namespace

Window::Window(platform::ModuleInstance instance, const char* title, int32_t w, int32_t h, uint32_t extendedStyle)
    : width(w), height(h) {
    // 1. Register the window class once for the whole process.
    if (windowClassName().empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "Nonsense%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(instance)));
        if (!platform::registerWindowClass(name, instance)) {
            throw std::runtime_error("Cannot register window class name.");
        }
        windowClassName() = name;
    }
    // 2. Create the window, hidden, with the exact client size.
    windowHandle = platform::createWindow(title, width, height, extendedStyle);
    if (!windowHandle) {
        throw std::runtime_error("Cannot create window.");
    }
    // 3. The frame buffer; then events find their way to this object.
    buildFrameBuffer();
    platform::setEventHandler(windowHandle, this);
}

Window::~Window() {
    platform::deleteFrameBuffer(frameBitmap);
    platform::destroyWindow(windowHandle);
}

void Window::buildFrameBuffer() {
    if (frameBitmap) {
        platform::deleteFrameBuffer(frameBitmap);
        frameBitmap = nullptr;
        pixels = nullptr;
    }
    // When the platform gives no bitmap, pixels stays none and paints draw and
    // copy nothing.
    frameBitmap = platform::createFrameBuffer(windowHandle, width, height, pixels);
}

void Window::setClientSize(int32_t w, int32_t h) {
    width = w;
    height = h;
    platform::setClientSize(windowHandle, width, height);
    buildFrameBuffer();
    if (drawable) {
        drawable->resize(width, height);
    }
}

void Window::setDrawable(DrawableInterface* d) {
    drawable = d;
    if (drawable) {
        drawable->resize(width, height);
    }
}

void Window::invalidate(int32_t x, int32_t y, int32_t w, int32_t h) {
    platform::invalidate(windowHandle, {x, y, x + w, y + h});
}

void Window::startTimer(int32_t periodMs) {
    stopTimer();
    timerId = platform::startTimer(windowHandle, kTimerId, static_cast<uint32_t>(std::max(periodMs, 0)));
}

void Window::stopTimer() {
    if (timerId != 0) {
        platform::stopTimer(windowHandle, timerId);
        timerId = 0;
    }
}

void Window::setZoom(int32_t factor) {
    zoom = std::clamp<int32_t>(factor, 1, kMaxZoom);
    platform::setZoom(windowHandle, zoom);
}

void Window::show(int showCommand) {
    platform::showWindow(windowHandle, showCommand);
    platform::updateWindow(windowHandle);
}

void Window::onPaint(const platform::Rect& dirty) {
    if (!drawable || !pixels) {
        return;
    }
    // 1. Limit the repaint rectangle to the frame buffer.
    platform::Rect r{
        std::max(dirty.left, 0), std::max(dirty.top, 0), std::min(dirty.right, width), std::min(dirty.bottom, height)};
    if (r.empty()) {
        return;
    }
    // 2. A context over the frame buffer, clipped to that rectangle; the view
    //    draws its whole picture and the context keeps what falls inside.
    DrawingContextClipper context(width, height, pixels);
    context.setViewport(0, 0, r.left, r.top, r.right - r.left, r.bottom - r.top);
    drawable->draw(context);
    // 3. Copy the rectangle to the screen, and show it whoever else watches.
    platform::copyToScreen(windowHandle, frameBitmap, r);
    if (paintObserver) {
        paintObserver->painted(pixels, width, height, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

void Window::onTimer(uint32_t id) {
    if (id == timerId && timerId != 0 && timerHandler) {
        timerHandler->tick();
    }
}

void Window::onMouseMove(int32_t x, int32_t y) {
    if (mouseHandler) {
        mouseHandler->mouseMove(x, y);
    }
}

void Window::onMouseButton(int32_t buttons) {
    if (mouseHandler) {
        mouseHandler->mouseButton(buttons);
    }
}

int runMessageLoop() { return platform::runMessageLoop(); }

}  // namespace overseer
