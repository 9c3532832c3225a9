#pragma once

#include <array>
#include <cstdint>

#include "draw/Colour.h"
#include "draw/FilledRect.h"
#include "draw/SmoothLine.h"

namespace overseer {

class DrawingContextInterface;

// The code of a code panel as a picture: the four buttons sit at the corners
// of a square (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) and a
// stroke path visits them in pressing order, with an arrowhead at the last
// one. The value holds four two-bit button numbers, the first button in the
// lowest bits. The box shows only while the value is greater than 0.
class CodePatternBox {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };

    CodePatternBox();

    void setColours(const Colour& background, const Colour& stroke);
    void setRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void setValue(std::int32_t value);
    void getRect(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const;

    std::int32_t value() const { return value_; }
    // Where the path visits its i-th button, as last laid out.
    const Point& corner(std::int32_t i) const { return corners_[static_cast<std::size_t>(i)]; }
    float strokeWidth() const { return strokes_[0].width(); }

    void draw(DrawingContextInterface& context);

private:
    void layout();

    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t width_ = 16;
    std::int32_t height_ = 16;
    std::int32_t value_ = -1;
    // Three path segments, then the two strokes of the arrowhead.
    std::array<SmoothLine, 5> strokes_;
    FilledRect background_;
    std::array<Point, 4> corners_{};
};

}  // namespace overseer
