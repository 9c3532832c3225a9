#pragma once

#include <cstdint>
#include <vector>

#include "draw/Colour.h"

namespace overseer {

class DrawingContextInterface;

// A colour picture: width x height pixels, top row first, each a 32-bit word
// with the bytes blue, green, red, alpha. Unlike the frame buffer, the fourth
// byte here is a real alpha: 0 transparent, 255 opaque.
class Image {
public:
    Image() = default;

    // Makes room for exactly width x height pixels. Words already present keep
    // their places in the array (rows are not re-laid out); added words are 0.
    void resize(std::int32_t width, std::int32_t height);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }

    // Callers keep x and y inside the picture.
    std::uint32_t* pixel(std::int32_t x, std::int32_t y) {
        return pixels_.data() + (static_cast<std::size_t>(y) * width_ + x);
    }
    const std::uint32_t* pixel(std::int32_t x, std::int32_t y) const {
        return pixels_.data() + (static_cast<std::size_t>(y) * width_ + x);
    }

    // Draws the picture with its top-left corner at (x, y), each pixel blended
    // with its own alpha.
    void blit(DrawingContextInterface& context, std::int32_t x, std::int32_t y) const;

    // Draws the picture turned by quarterTurns (two low bits) quarter turns
    // anticlockwise, its footprint's top-left corner at (x, y).
    void blitRotated(DrawingContextInterface& context, std::int32_t x, std::int32_t y, std::int32_t quarterTurns) const;

    // Undoes a matte: pixels stored already blended over background get their
    // true colours back. Pixels with alpha below 4 are left alone.
    void removeMatte(const Colour& background);

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace overseer
