#include "views/monitor/CodePatternBox.h"

#include <algorithm>
#include <cmath>

namespace overseer {

CodePatternBox::CodePatternBox() {
    background_.setColour(Colour(0, 0, 0, 255));
    background_.setRect(0, 0, 0, 0);
}

void CodePatternBox::setColours(const Colour& background, const Colour& stroke) {
    background_.setColour(background);
    for (SmoothLine& line : strokes_) line.setColour(stroke);
}

void CodePatternBox::setRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    background_.setRect(x, y, width, height);
    layout();
}

void CodePatternBox::setValue(std::int32_t value) {
    value_ = value;
    layout();
}

void CodePatternBox::getRect(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const {
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

// Single precision, one operation at a time: the points must land where the
// game's own picture puts them, to the last rounding step.
void CodePatternBox::layout() {
    if (value_ <= 0) return;
    const float hw = static_cast<float>(width_) * 0.5f;
    const float hh = static_cast<float>(height_) * 0.5f;
    // The pattern square is the centred half of the box.
    const float x0 = static_cast<float>(x_) + (static_cast<float>(width_) - hw) * 0.5f;
    const float y0 = static_cast<float>(y_) + (static_cast<float>(height_) - hh) * 0.5f;
    const float dX = (x0 + hw) - x0;
    const float dY = (y0 + hh) - y0;
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t d = (value_ >> (2 * i)) & 3;
        corners_[static_cast<std::size_t>(i)] =
            Point{x0 + static_cast<float>(d & 1) * dX, y0 + static_cast<float>((d >> 1) & 1) * dY};
    }
    for (std::size_t i = 0; i < 3; ++i) {
        strokes_[i].setEnds(corners_[i].x, corners_[i].y, corners_[i + 1].x, corners_[i + 1].y);
    }

    // Arrowhead at the last button, its two strokes 45 degrees either side of
    // the way back to the button before. When the last two buttons are the
    // same there is no way back: the arrowhead shrinks to the point itself.
    const Point& p2 = corners_[2];
    const Point& p3 = corners_[3];
    const float vx = p2.x - p3.x;
    const float vy = p2.y - p3.y;
    const float length = std::sqrt(vx * vx + vy * vy);
    float ux = 0.0f;
    float uy = 0.0f;
    if (length > 0.0f) {
        ux = vx / length;
        uy = vy / length;
    }
    strokes_[3].setEnds(p3.x + hw * (ux + uy) / 4.0f, p3.y + hh * (uy - ux) / 4.0f, p3.x, p3.y);
    strokes_[4].setEnds(p3.x + hw * (ux - uy) / 4.0f, p3.y + hh * (ux + uy) / 4.0f, p3.x, p3.y);

    const float width = std::clamp(hw / 12.0f, 1.0f, 3.0f);
    for (SmoothLine& line : strokes_) line.setWidth(width);
}

void CodePatternBox::draw(DrawingContextInterface& context) {
    if (value_ <= 0) return;
    background_.draw(context);
    for (SmoothLine& line : strokes_) line.draw(context);
}

}  // namespace overseer
