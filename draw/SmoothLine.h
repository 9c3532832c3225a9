#pragma once

#include "draw/Bullet3x3.h"
#include "draw/Colour.h"

namespace overseer {

class DrawingContextInterface;

// One anti-aliased segment drawn with the round brush. Coordinates are floats
// with integer values on pixel centres.
class SmoothLine {
public:
    SmoothLine() = default;

    // Brush size in pixels (1/16 to 3; others are clamped).
    void setWidth(float width) {
        width_ = width;
        brush_.setSize(width);
    }
    void setColour(const Colour& colour) { colour_ = colour; }
    void setEnds(float x0, float y0, float x1, float y1) {
        x0_ = x0;
        y0_ = y0;
        x1_ = x1;
        y1_ = y1;
    }

    float width() const { return width_; }
    const Bullet3x3& brush() const { return brush_; }

    void draw(DrawingContextInterface& context) const;

private:
    float width_ = 1.0f;
    Colour colour_{0, 0, 0, 255};
    float x0_ = 0.0f;
    float y0_ = 0.0f;
    float x1_ = 0.0f;
    float y1_ = 0.0f;
    // Scratch state of a stroke only, so drawing leaves the shape as it was.
    mutable Bullet3x3 brush_;
};

}  // namespace overseer
