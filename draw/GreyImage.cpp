/*
 * Sizes the byte array and exchanges whole pictures.
 */
#include "draw/GreyImage.h"

#include <utility>

namespace overseer {

void GreyImage::resize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    // Negative sizes count as zero, since casting them to size_t would ask for a huge array.
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
    bytes_.resize(w * h, 0);
}

void GreyImage::swap(GreyImage& other) noexcept {
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    bytes_.swap(other.bytes_);
}

}  // namespace overseer
