/*
 * Holds a rectangle and its colour between calls; the setters just store values, and draw does the
 * clipping and blending against the context it is given.
 */
#pragma once

#include <cstdint>

#include "draw/Colour.h"

namespace overseer {

class DrawingContextInterface;

// A solid rectangle alpha-blended in its colour; with alpha 0 it draws nothing
// at all.
class FilledRect {
public:
    FilledRect() = default;

    // Values are stored unchecked; draw treats a zero or negative size as empty.
    void setRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
    }
    void setColour(const Colour& colour) { colour_ = colour; }

    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    const Colour& colour() const { return colour_; }

    void draw(DrawingContextInterface& context) const;

private:
    // Opaque black until setColour is called.
    Colour colour_{0, 0, 0, 255};
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace overseer
