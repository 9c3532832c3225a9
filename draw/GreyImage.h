#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace overseer {

// A picture of one byte per pixel (coverage or grey level), top row first.
class GreyImage {
public:
    GreyImage() = default;

    // Makes room for exactly width x height bytes; bytes already present keep
    // their places in the array, added bytes are 0.
    void resize(std::int32_t width, std::int32_t height);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }

    // Callers keep x and y inside the picture.
    std::uint8_t* pixel(std::int32_t x, std::int32_t y) {
        return bytes_.data() + (static_cast<std::size_t>(y) * width_ + x);
    }
    const std::uint8_t* pixel(std::int32_t x, std::int32_t y) const {
        return bytes_.data() + (static_cast<std::size_t>(y) * width_ + x);
    }

    // Exchanges the two pictures without copying a byte.
    void swap(GreyImage& other) noexcept;

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace overseer
