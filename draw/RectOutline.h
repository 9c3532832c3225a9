#pragma once

#include <cstdint>

#include "draw/AxisLine.h"
#include "draw/Colour.h"

namespace overseer {

class DrawingContextInterface;

// The one-pixel frame of a rectangle, made of four axis lines: top, bottom,
// left, right. The sides fill only the rows between top and bottom, so no
// corner is blended twice once the rectangle is at least 3 high.
class RectOutline {
public:
    RectOutline() = default;

    void setRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void setColour(const Colour& colour);

    const AxisLine& top() const { return top_; }
    const AxisLine& bottom() const { return bottom_; }
    const AxisLine& left() const { return left_; }
    const AxisLine& right() const { return right_; }

    void draw(DrawingContextInterface& context) const;

private:
    AxisLine top_;
    AxisLine bottom_;
    AxisLine left_;
    AxisLine right_;
};

}  // namespace overseer
