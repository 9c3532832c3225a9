#include "draw/DrawingContextClipper.h"

#include <cstddef>
#include <cstdint>

namespace overseer {

DrawingContextClipper::DrawingContextClipper(std::int32_t width, std::int32_t height, std::uint32_t* pixels)
    : width_(width),
      height_(height),
      clipRight_(width),
      clipBottom_(height),
      clipWidth_(width),
      clipHeight_(height),
      pixels_(pixels) {
    if (pixels_ == nullptr) {
        const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
        const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
        pixels_ = new std::uint32_t[w * h];
        ownsPixels_ = true;
    }
    rowBase_ = 0;
}

DrawingContextClipper::~DrawingContextClipper() {
    if (ownsPixels_) delete[] pixels_;
}

void DrawingContextClipper::setViewport(std::int32_t originX, std::int32_t originY, std::int32_t clipX,
                                        std::int32_t clipY, std::int32_t clipWidth, std::int32_t clipHeight) {
    originX_ = originX;
    originY_ = originY;
    clipLeft_ = clipX;
    clipTop_ = clipY;
    clipWidth_ = clipWidth;
    clipHeight_ = clipHeight;
    clipRight_ = clipX + clipWidth;
    clipBottom_ = clipY + clipHeight;
    rowBase_ = -static_cast<std::int64_t>(originY) * width_ - originX;
}

std::uint32_t* DrawingContextClipper::row(std::int32_t y) const {
    // Computed in integers so that the address of pixel (0, y), which may lie
    // before the buffer when the clip starts right of the origin, never exists
    // as an out-of-range pointer along the way.
    const std::int64_t offset = rowBase_ + static_cast<std::int64_t>(y) * width_;
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uintptr_t>(pixels_) +
                                            static_cast<std::uintptr_t>(offset * 4));
}

}  // namespace overseer
