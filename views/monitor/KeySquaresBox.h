#pragma once

#include <array>
#include <cstdint>

#include "draw/Colour.h"
#include "draw/FilledRect.h"

namespace overseer {

class DrawingContextInterface;

// An 8-bit key id as 8 squares in 4 columns and 2 rows (bits 0..3 the top row
// from the left, 4..7 the bottom row): a 0 bit gives a large square in the
// first colour, a 1 bit a small one in the second. The squares sit in the
// upper half of a size x size grid of 4 x 4 cells. Shown while the value is 0
// or more.
class KeySquaresBox {
public:
    KeySquaresBox();

    void setColours(const Colour& zero, const Colour& one);
    void setRect(std::int32_t x, std::int32_t y, std::int32_t size);
    void setValue(std::int32_t value);

    std::int32_t value() const { return value_; }
    const FilledRect& square(std::int32_t i) const { return squares_[static_cast<std::size_t>(i)]; }

    void draw(DrawingContextInterface& context) const;

private:
    void layout();

    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t size_ = 16;
    std::int32_t value_ = -1;
    std::array<FilledRect, 8> squares_;
    std::array<Colour, 2> colours_{Colour(0, 0, 0, 255), Colour(0, 0, 0, 255)};
};

}  // namespace overseer
