#pragma once

#include <cstdint>

namespace overseer {

// What a view may ask of the window that shows it. Held as a non-owning
// pointer; never destroyed through this interface.
class WindowInterface {
public:
    // Repaint the rectangle (x, y, width, height) of the client area soon; the
    // background is not erased.
    virtual void invalidate(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Stop any timer of this window, then tick every periodMs milliseconds.
    virtual void startTimer(int32_t periodMs) = 0;
    // Stop the window's timer if one was started.
    virtual void stopTimer() = 0;

protected:
    ~WindowInterface() = default;
};

}  // namespace overseer
