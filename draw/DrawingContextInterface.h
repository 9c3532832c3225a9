#pragma once

#include <cstdint>

namespace overseer {

// What the drawing primitives see of a pixel buffer: a clip rectangle (right
// and bottom exclusive) and the address of each row. A primitive reads the
// clip edges once per shape, fetches one row pointer per row it writes and
// touches only pixels inside the clip rectangle.
class DrawingContextInterface {
public:
    virtual ~DrawingContextInterface() = default;

    virtual std::int32_t clipLeft() const = 0;
    virtual std::int32_t clipRight() const = 0;
    virtual std::int32_t clipTop() const = 0;
    virtual std::int32_t clipBottom() const = 0;
    virtual std::int32_t clipWidth() const = 0;
    virtual std::int32_t clipHeight() const = 0;

    // Pixels per row of the underlying buffer (not of the clip rectangle).
    virtual std::int32_t stride() const = 0;

    // Address of pixel (0, y) in drawing coordinates: pixel (x, y) is element x.
    // Only elements inside the clip rectangle may be touched.
    virtual std::uint32_t* row(std::int32_t y) const = 0;
};

}  // namespace overseer
