#pragma once

namespace overseer {

// How a check box reaches its owner, and how the control panel reaches the
// maze view: a box reports its toggles and asks for repaints through it.
class CtrlCbInterface {
public:
    virtual ~CtrlCbInterface() = default;
    // Check box `index` (0 to 3) has just changed state.
    virtual void onCheckBoxToggled(int index) = 0;
    // Ask for a repaint of this rectangle of the main window.
    virtual void invalidate(int x, int y, int width, int height) = 0;
};

}  // namespace overseer
