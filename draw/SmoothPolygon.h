#pragma once

#include <cstdint>
#include <vector>

#include "draw/Bullet3x3.h"
#include "draw/Colour.h"

namespace overseer {

class DrawingContextInterface;

// A point of a smooth outline, integer values on pixel centres.
struct PointF {
    float x = 0.0f;
    float y = 0.0f;
};

// A closed anti-aliased outline: the last point joins the first. The whole
// outline is one stroke of the brush, so the pixels around each corner are
// blended once.
class SmoothPolygon {
public:
    SmoothPolygon() = default;

    void setWidth(float width) {
        width_ = width;
        brush_.setSize(width);
    }
    void setColour(const Colour& colour) { colour_ = colour; }
    // Copies count points (none for a count of 0 or less).
    void setPoints(std::int32_t count, const PointF* points);

    const std::vector<PointF>& points() const { return points_; }
    const Bullet3x3& brush() const { return brush_; }

    void draw(DrawingContextInterface& context) const;

private:
    float width_ = 1.0f;
    Colour colour_{0, 0, 0, 255};
    std::vector<PointF> points_;
    // Scratch state of a stroke only, so drawing leaves the shape as it was.
    mutable Bullet3x3 brush_;
};

}  // namespace overseer
