#pragma once

#include <cstdint>

namespace overseer {

// Button state bits passed to mouseButton: the state after the event.
enum MouseButtonBits : int32_t {
    kMouseLeft = 1,
    kMouseRight = 2,
    kMouseMiddle = 4,
    // Bit 3 (8) is always 0.
    kMouseShift = 16,
    kMouseCtrl = 32,
};

// Receives pointer events over a window's client area.
class MouseInterface {
public:
    // The pointer is at this client position (each coordinate from an
    // unsigned 16-bit value).
    virtual void mouseMove(int32_t x, int32_t y) = 0;
    // A button was pressed or released; buttons is the state after the event.
    // No position: use the one of the last mouseMove.
    virtual void mouseButton(int32_t buttons) = 0;

protected:
    ~MouseInterface() = default;
};

}  // namespace overseer
