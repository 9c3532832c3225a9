#pragma once

#include <array>
#include <cstdint>

#include "draw/Colour.h"
#include "draw/SmoothLine.h"

namespace overseer {

class DrawingContextInterface;

// A 16-bit key id as 16 strokes on a 5 x 5 lattice: strokes 0 to 7 run
// across, 8 to 15 down, each two lattice units long. A 0 bit gives a thin
// stroke in the first colour, a 1 bit a thick one in the second. Shown while
// the value is 0 or more.
class KeyLinesBox {
public:
    struct Ends {
        float x0 = 0.0f;
        float y0 = 0.0f;
        float x1 = 0.0f;
        float y1 = 0.0f;
    };

    KeyLinesBox();

    void setColours(const Colour& zero, const Colour& one);
    void setRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void setValue(std::int32_t value);

    std::int32_t value() const { return value_; }
    const Ends& strokeEnds(std::int32_t i) const { return ends_[static_cast<std::size_t>(i)]; }
    float strokeWidth(std::int32_t i) const { return strokes_[static_cast<std::size_t>(i)].width(); }

    void draw(DrawingContextInterface& context);

private:
    void layout();
    void applyValue();

    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t width_ = 16;
    std::int32_t height_ = 16;
    std::int32_t value_ = -1;
    std::array<SmoothLine, 16> strokes_;
    std::array<Colour, 2> colours_{Colour(0, 0, 0, 255), Colour(0, 0, 0, 255)};
    std::array<Ends, 16> ends_{};
};

}  // namespace overseer
