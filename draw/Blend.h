#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A row of n picture pixels blended with their own alpha, exactly as
// blendPixel does one by one. With SSE2, four at a time: in 16-bit lanes,
// ((s - d) * a) >> 8 is the high half of (2 (s - d)) * (128 a), whose factors
// both fit (|2 (s - d)| <= 510, 128 a <= 32640), so the arithmetic and its
// rounding toward minus infinity are the same; the sum stays within 0..255.
inline void blendPixelRow(std::uint32_t* dst, const std::uint32_t* src, std::int32_t n) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i fourthByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i s16 = h == 0 ? _mm_unpacklo_epi8(s, zero) : _mm_unpackhi_epi8(s, zero);
            const __m128i d16 = h == 0 ? _mm_unpacklo_epi8(d, zero) : _mm_unpackhi_epi8(d, zero);
            const __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            const __m128i diff2 = _mm_slli_epi16(_mm_sub_epi16(s16, d16), 1);
            half[h] = _mm_add_epi16(d16, _mm_mulhi_epi16(diff2, _mm_slli_epi16(a16, 7)));
        }
        const __m128i out = _mm_or_si128(_mm_packus_epi16(half[0], half[1]), fourthByte);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) blendPixel(dst + i, src[i]);
}

}  // namespace overseer
