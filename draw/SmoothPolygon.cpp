/*
 * Copies the corner points and strokes the closed outline edge by edge between one begin and one
 * end.
 */
#include "draw/SmoothPolygon.h"

#include <cstddef>

namespace overseer {

void SmoothPolygon::setPoints(std::int32_t count, const PointF* points) {
    if (count <= 0 || points == nullptr) {
        points_.clear();
        return;
    }
    points_.assign(points, points + count);
}

void SmoothPolygon::draw(DrawingContextInterface& context) const {
    if (points_.empty()) return;
    brush_.begin(context, colour_);
    const std::size_t count = points_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const PointF& a = points_[i];
        // The modulo closes the outline: with 3 points the last edge runs from point 2 to point 0.
        const PointF& b = points_[(i + 1) % count];
        brush_.stroke(a.x, a.y, b.x, b.y);
    }
    brush_.end();
}

}  // namespace overseer
