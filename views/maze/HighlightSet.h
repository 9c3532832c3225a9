#pragma once

#include <array>

#include "draw/Colour.h"
#include "draw/AxisLine.h"
#include "draw/FilledRect.h"
#include "draw/RectOutline.h"

namespace overseer {

class DrawingContextInterface;

// Up to four red double frames around the cells linked to the cursor cell,
// with the bounding box of everything added since the last clear (for the
// repaint request).
class HighlightSet {
public:
    static constexpr int kMaxHighlights = 4;

    HighlightSet();

    void clear();
    // A frame two pixels thick whose inner edge is (x, y, width, height).
    // Adds nothing once four highlights are in use.
    void add(int x, int y, int width, int height, Colour colour);
    // The smallest rectangle holding every frame added, clipped at the
    // window's top and left edges, at least 1 x 1.
    void bounds(int& x, int& y, int& width, int& height) const;
    void draw(DrawingContextInterface& context);

    int size() const { return count; }
    // Inner rectangle of highlight i (0 <= i < size()).
    void innerRect(int i, int& x, int& y, int& width, int& height) const;
    // Colour of highlight i (0 <= i < size()).
    Colour colour(int i) const { return frames[2 * i].top().colour(); }

private:
    std::array<RectOutline, 2 * kMaxHighlights> frames;
    int count = 0;
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    std::array<std::array<int, 4>, kMaxHighlights> inner{};
};

}  // namespace overseer
