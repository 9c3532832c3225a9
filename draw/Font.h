#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "draw/Colour.h"
#include "draw/GreyImage.h"

namespace overseer {

class DrawingContextInterface;

// A proportional bitmap font cut from a glyph strip: the glyphs of codes 0, 1,
// 2 ... stand side by side in one grey picture whose rows are coverage 0..255,
// and whose last row marks the glyphs: each run of equal values read from the
// left is the next code's glyph (column and width). All glyphs share one height.
class Font {
public:
    struct Glyph {
        std::int32_t x = 0;
        std::int32_t width = 0;
    };

    Font() = default;

    // Takes a copy of the strip and cuts it into glyphs.
    void assign(const GreyImage& picture);
    const GreyImage& sheet() const { return sheet_; }

    // Recomputes the glyph table and the glyph height from the strip. A strip
    // without any row has no marker row: every code then gets no glyph.
    void rebuildGlyphTable();

    // Enlarges every glyph by whole-number factors (pixel replication).
    void scale(std::int32_t sx, std::int32_t sy);

    // Spreads every glyph over a kw x kh block with the given weights (row by
    // row, in 1/256ths): each glyph grows by kw - 1 columns and kh - 1 rows.
    // With a ring of weights around an empty centre this makes the outline
    // (halo) of the text. Does nothing when weights holds fewer than kw x kh
    // values.
    void convolve(std::int32_t kw, std::int32_t kh, std::span<const std::int32_t> weights);

    std::int32_t glyphWidth(std::uint8_t code) const { return glyphs_[code].width; }
    std::int32_t glyphX(std::uint8_t code) const { return glyphs_[code].x; }
    std::int32_t glyphHeight() const { return glyphHeight_; }

    // Draws one glyph with its top-left corner at (x, y): each pixel gets the
    // coverage blend with the glyph's coverage and the colour's alpha.
    void drawGlyph(DrawingContextInterface& context, std::uint8_t code, std::int32_t x, std::int32_t y,
                   const Colour& colour) const;

private:
    GreyImage sheet_;
    std::array<Glyph, 256> glyphs_{};
    std::int32_t glyphHeight_ = 0;
};

}  // namespace overseer
