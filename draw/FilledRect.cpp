/*
 * Cuts the stored rectangle down to the context's clip on each axis and blends the colour over
 * what remains, row by row.
 */
#include "draw/FilledRect.h"

#include "draw/Blend.h"
#include "draw/ClipSpan.h"
#include "draw/DrawingContextInterface.h"

namespace overseer {

void FilledRect::draw(DrawingContextInterface& context) const {
    // Fully transparent: not even the fourth byte is touched.
    if (colour_.alpha == 0) return;

    const std::int32_t left = context.clipLeft();
    const std::int32_t right = context.clipRight();
    const std::int32_t top = context.clipTop();
    const std::int32_t bottom = context.clipBottom();

    // A width or height of zero or less gives an empty span, so such a rectangle returns before
    // any row is fetched.
    const ClipSpan cols = ClipSpan::of(x_, width_, left, right);
    const ClipSpan rows = ClipSpan::of(y_, height_, top, bottom);
    if (cols.empty() || rows.empty()) return;

    for (std::int32_t y = rows.from; y < rows.to; ++y) {
        std::uint32_t* p = context.row(y) + cols.from;
        for (std::int32_t x = cols.from; x < cols.to; ++x) blendAlpha(p++, colour_, colour_.alpha);
    }
}

}  // namespace overseer
