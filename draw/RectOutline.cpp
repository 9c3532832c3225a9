#include "draw/RectOutline.h"

#include <algorithm>
#include <cstdint>

namespace overseer {

void RectOutline::setRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        // An empty rectangle has no frame: the lines keep their colour but
        // draw nothing (the formulas below would give a two-pixel stub).
        for (AxisLine* line : {&top_, &bottom_, &left_, &right_}) {
            const Colour c = line->colour();
            *line = AxisLine();
            line->setColour(c);
        }
        return;
    }
    const std::int32_t rightX = x + width - 1;
    const std::int32_t bottomY = y + height - 1;
    top_.setHorizontal(x, y, rightX);
    bottom_.setHorizontal(x, bottomY, rightX);
    // The sides run between top and bottom; for heights 1 and 2 they shrink to
    // the single pixel at row y.
    const std::int32_t sideFrom = std::max(std::min(y + 1, y + height - 2), y);
    const std::int32_t sideTo = std::max(y + height - 2, y);
    left_.setVertical(x, sideFrom, sideTo);
    right_.setVertical(rightX, sideFrom, sideTo);
}

void RectOutline::setColour(const Colour& colour) {
    top_.setColour(colour);
    bottom_.setColour(colour);
    left_.setColour(colour);
    right_.setColour(colour);
}

void RectOutline::draw(DrawingContextInterface& context) const {
    top_.draw(context);
    bottom_.draw(context);
    left_.draw(context);
    right_.draw(context);
}

}  // namespace overseer
