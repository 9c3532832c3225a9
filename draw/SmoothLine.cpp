/*
 * Draws the segment as one complete brush stroke in the line's colour.
 */
#include "draw/SmoothLine.h"

namespace overseer {

void SmoothLine::draw(DrawingContextInterface& context) const {
    brush_.begin(context, colour_);
    brush_.stroke(x0_, y0_, x1_, y1_);
    brush_.end();
}

}  // namespace overseer
