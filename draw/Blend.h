#pragma once

#include <cstdint>

#include "draw/Colour.h"

namespace overseer {

// The two blend rules of the drawing layer. A pixel is a 32-bit word whose
// bytes in memory are blue, green, red and a fourth byte that the screen never
// shows; every blend sets that fourth byte to 255, also when the colour does not
// change. The products are signed and the shifts arithmetic, so a darker source
// rounds toward black and a brighter one never quite reaches its target.

namespace blend_detail {

inline void mix(std::uint8_t* p, const Colour& c, int weight, int shift) {
    p[0] = static_cast<std::uint8_t>(p[0] + (((c.blue - p[0]) * weight) >> shift));
    p[1] = static_cast<std::uint8_t>(p[1] + (((c.green - p[1]) * weight) >> shift));
    p[2] = static_cast<std::uint8_t>(p[2] + (((c.red - p[2]) * weight) >> shift));
    p[3] = 255;
}

}  // namespace blend_detail

// Alpha blend (shapes, pictures): d += ((s - d) * a) >> 8, a in 0..255.
inline void blendAlpha(std::uint32_t* pixel, const Colour& c, int alpha) {
    blend_detail::mix(reinterpret_cast<std::uint8_t*>(pixel), c, alpha, 8);
}

// Coverage blend (glyphs, smooth strokes): d += ((s - d) * (coverage * a)) >> 16,
// with the colour's own alpha as a.
inline void blendCoverage(std::uint32_t* pixel, const Colour& c, int coverage) {
    blend_detail::mix(reinterpret_cast<std::uint8_t*>(pixel), c, coverage * c.alpha, 16);
}

// A picture pixel blended with its own alpha (blue, green, red from the word).
inline void blendPixel(std::uint32_t* pixel, std::uint32_t source) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(&source);
    const Colour c(s[2], s[1], s[0], s[3]);
    blend_detail::mix(reinterpret_cast<std::uint8_t*>(pixel), c, c.alpha, 8);
}

}  // namespace overseer
