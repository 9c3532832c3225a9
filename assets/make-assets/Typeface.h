#pragma once

#include <cstdint>
#include <vector>

namespace overseer::assets {

constexpr int kGlyphHeight = 12;

// The glyph strip of font.png: glyph rows plus the marker row, one byte a pixel.
struct FontSheet {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey;
    std::vector<int> glyphX;      // by character code
    std::vector<int> glyphWidth;  // by character code
};

FontSheet makeFontSheet();

}  // namespace overseer::assets
