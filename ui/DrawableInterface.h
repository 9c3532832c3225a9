#pragma once

#include <cstdint>

namespace overseer {

class DrawingContextInterface;

// Paints a window. Held by the window as a non-owning pointer.
class DrawableInterface {
public:
    // The frame buffer now has this size. Called at once when the drawable is
    // attached and after every change of the window's client size.
    virtual void resize(int32_t width, int32_t height) = 0;
    // Draw the whole picture in window coordinates; the context clips to the
    // area being repainted.
    virtual void draw(DrawingContextInterface& context) = 0;

protected:
    ~DrawableInterface() = default;
};

}  // namespace overseer
