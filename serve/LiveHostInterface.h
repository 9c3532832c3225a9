#pragma once

#include <cstdint>
#include <string>

#include "serve/AtlasAsk.h"

namespace overseer {

// What the live view asks of the windows' side. Called on the windows'
// thread only (from LiveFeed::onWake), so it may touch the views.
class LiveHostInterface {
public:
    // A press and release of the left button at (x, y) of the main window,
    // the pointer moved there first: what a click of the player there does.
    virtual void click(int32_t x, int32_t y) = 0;
    // The pointer at (x, y) of the main window for a moment, without a press:
    // the markers that explain the cell there show, then the desktop's own
    // pointer has them again.
    virtual void point(int32_t x, int32_t y) = 0;
    // The JSON account of what the views show now.
    virtual std::string stateAccount() = 0;
    // Hands each window's whole frame buffer to its paint observer.
    virtual void showWholePictures() = 0;
    // What the atlas says to a question of the live view. A program that
    // keeps no atlas has none to show.
    virtual AtlasAnswer atlas(const AtlasAsk&) { return {404, "No atlas is kept.\n", "text/plain; charset=utf-8"}; }

protected:
    ~LiveHostInterface() = default;
};

}  // namespace overseer
