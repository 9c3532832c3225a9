#pragma once

#include <cstdint>

#include "draw/DrawingContextInterface.h"

namespace overseer {

// A drawing context over a 32-bit pixel buffer, borrowed or owned. The owner
// moves the origin and the clip rectangle with setViewport before each use;
// drawing coordinate (x, y) is buffer pixel (x - originX, y - originY).
class DrawingContextClipper final : public DrawingContextInterface {
public:
    // With pixels null the context allocates width x height words of its own
    // (content undefined) and frees them on destruction; otherwise it borrows
    // the caller's buffer, which must outlive it.
    DrawingContextClipper(std::int32_t width, std::int32_t height, std::uint32_t* pixels);
    ~DrawingContextClipper() override;

    DrawingContextClipper(const DrawingContextClipper&) = delete;
    DrawingContextClipper& operator=(const DrawingContextClipper&) = delete;

    // Nothing is checked: the caller keeps the clip rectangle inside the part of
    // the drawing plane that maps into the buffer.
    void setViewport(std::int32_t originX, std::int32_t originY, std::int32_t clipX, std::int32_t clipY,
                     std::int32_t clipWidth, std::int32_t clipHeight);

    std::int32_t clipLeft() const override { return clipLeft_; }
    std::int32_t clipRight() const override { return clipRight_; }
    std::int32_t clipTop() const override { return clipTop_; }
    std::int32_t clipBottom() const override { return clipBottom_; }
    std::int32_t clipWidth() const override { return clipWidth_; }
    std::int32_t clipHeight() const override { return clipHeight_; }
    std::int32_t stride() const override { return width_; }
    std::uint32_t* row(std::int32_t y) const override;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::uint32_t* pixels() const { return pixels_; }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t originX_ = 0;
    std::int32_t originY_ = 0;
    std::int32_t clipLeft_ = 0;
    std::int32_t clipTop_ = 0;
    std::int32_t clipRight_;
    std::int32_t clipBottom_;
    std::int32_t clipWidth_;
    std::int32_t clipHeight_;
    std::uint32_t* pixels_;
    // Offset in words of drawing coordinate (0, 0) from the buffer's first
    // pixel: -originY * width - originX. Kept as a number rather than a pointer
    // because the point it names may lie outside the buffer.
    std::int64_t rowBase_ = 0;
    bool ownsPixels_ = false;
};

}  // namespace overseer
