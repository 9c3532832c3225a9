#pragma once

#include <cstdint>

namespace overseer {

// A colour in the byte order of a pixel: blue, green, red, alpha. A Colour can
// be copied straight into a pixel word. Alpha 255 is opaque, 0 invisible.
// Colours are written (red, green, blue, alpha) where they are built.
struct Colour {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t alpha = 0;

    constexpr Colour() = default;
    constexpr Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
        : blue(b), green(g), red(r), alpha(a) {}

    friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

static_assert(sizeof(Colour) == 4, "a Colour has the size of a pixel");

}  // namespace overseer
