#include "views/maze/HighlightSet.h"

#include <algorithm>
#include <climits>

namespace overseer {

HighlightSet::HighlightSet() { clear(); }

void HighlightSet::clear() {
    count = 0;
    minX = minY = INT_MAX;
    maxX = maxY = INT_MIN;
}

void HighlightSet::add(int x, int y, int width, int height, Colour colour) {
    // The cursor markers never ask for more than four (a route target has
    // four positions, a post pairs two cells); refuse a fifth rather than
    // write past the frames.
    if (count >= kMaxHighlights) return;
    RectOutline& innerFrame = frames[2 * count];
    RectOutline& outerFrame = frames[2 * count + 1];
    innerFrame.setRect(x, y, width, height);
    innerFrame.setColour(colour);
    outerFrame.setRect(x - 1, y - 1, width + 2, height + 2);
    outerFrame.setColour(colour);
    inner[count] = {x, y, width, height};
    minX = std::min(minX, x - 1);
    minY = std::min(minY, y - 1);
    maxX = std::max(maxX, x + width + 1);
    maxY = std::max(maxY, y + height + 1);
    ++count;
}

void HighlightSet::bounds(int& x, int& y, int& width, int& height) const {
    x = std::max(minX, 0);
    y = std::max(minY, 0);
    // Computed in 64 bits: on an empty set maxX - x would overflow.
    long long w = static_cast<long long>(maxX) - x;
    long long h = static_cast<long long>(maxY) - y;
    width = static_cast<int>(std::max(w, 1LL));
    height = static_cast<int>(std::max(h, 1LL));
}

void HighlightSet::draw(DrawingContextInterface& context) {
    for (int i = 0; i < 2 * count; ++i) frames[i].draw(context);
}

void HighlightSet::innerRect(int i, int& x, int& y, int& width, int& height) const {
    x = inner[i][0];
    y = inner[i][1];
    width = inner[i][2];
    height = inner[i][3];
}

}  // namespace overseer
