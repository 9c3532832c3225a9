#pragma once

#include <cstdint>

#include "draw/Colour.h"

namespace overseer {

class DrawingContextInterface;

// A horizontal or vertical line one pixel thick, alpha-blended in its colour.
class AxisLine {
public:
    AxisLine() = default;

    // Horizontal from x0 to x1 on row y, both ends included, either order.
    void setHorizontal(std::int32_t x0, std::int32_t y, std::int32_t x1);
    // Vertical from y0 to y1 in column x, both ends included, either order.
    void setVertical(std::int32_t x, std::int32_t y0, std::int32_t y1);
    // Vertical when x0 == x1, otherwise horizontal on row y0 (y1 then unused:
    // there are only axis-aligned lines).
    void setEnds(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void setColour(const Colour& colour) { colour_ = colour; }

    bool vertical() const { return vertical_ != 0; }
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    std::int32_t length() const { return length_; }
    const Colour& colour() const { return colour_; }

    void draw(DrawingContextInterface& context) const;

private:
    std::int32_t vertical_ = 0;
    std::int32_t x_ = 0;  // leftmost pixel of a horizontal line, topmost of a vertical one
    std::int32_t y_ = 0;
    std::int32_t length_ = 0;
    Colour colour_{0, 0, 0, 255};
};

}  // namespace overseer
