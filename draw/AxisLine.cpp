/*
 * Keeps an axis-aligned line as its lower end plus a pixel count, so drawing takes one bounds test
 * across the line and one clipped run along it, blending each visible pixel once.
 */
#include "draw/AxisLine.h"

#include <algorithm>
#include <cstdint>

#include "draw/Blend.h"
#include "draw/ClipSpan.h"
#include "draw/DrawingContextInterface.h"

namespace overseer {

namespace {

// Both ends count: 3 to 7 gives 5, equal ends give 1. The difference is taken in 64 bits because
// two 32-bit ends can lie further apart than 32 bits hold; the result stops at INT32_MAX.
std::int32_t spanLength(std::int32_t a, std::int32_t b) {
    const std::int64_t d = static_cast<std::int64_t>(b) - a;
    return static_cast<std::int32_t>(std::min<std::int64_t>((d < 0 ? -d : d) + 1, INT32_MAX));
}

}  // namespace

void AxisLine::setHorizontal(std::int32_t x0, std::int32_t y, std::int32_t x1) {
    vertical_ = 0;
    x_ = std::min(x0, x1);
    y_ = y;
    length_ = spanLength(x0, x1);
}

void AxisLine::setVertical(std::int32_t x, std::int32_t y0, std::int32_t y1) {
    vertical_ = 1;
    x_ = x;
    y_ = std::min(y0, y1);
    length_ = spanLength(y0, y1);
}

void AxisLine::setEnds(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // A single point takes this branch too, as a vertical line of length 1.
    if (x0 == x1)
        setVertical(x0, y0, y1);
    else
        setHorizontal(x0, y0, x1);
}

void AxisLine::draw(DrawingContextInterface& context) const {
    const std::int32_t left = context.clipLeft();
    const std::int32_t right = context.clipRight();
    const std::int32_t top = context.clipTop();
    const std::int32_t bottom = context.clipBottom();

    if (vertical_ == 0) {
        // The bottom bound is exclusive, and the test must come before row() is asked for y_.
        if (y_ < top || y_ >= bottom) return;
        const ClipSpan cols = ClipSpan::of(x_, length_, left, right);
        if (cols.empty()) return;
        std::uint32_t* p = context.row(y_) + cols.from;
        for (std::int32_t x = cols.from; x < cols.to; ++x) blendAlpha(p++, colour_, colour_.alpha);
    } else {
        if (x_ < left || x_ >= right) return;
        const ClipSpan rows = ClipSpan::of(y_, length_, top, bottom);
        if (rows.empty()) return;
        // Added to a 32-bit pixel pointer, so it counts pixels, not bytes.
        const std::int32_t stride = context.stride();
        std::uint32_t* p = context.row(rows.from) + x_;
        // Draws before testing, which relies on the empty return above.
        for (std::int32_t y = rows.from;;) {
            blendAlpha(p, colour_, colour_.alpha);
            if (++y == rows.to) break;
            p += stride;  // never stepped past the last row drawn
        }
    }
}

}  // namespace overseer
