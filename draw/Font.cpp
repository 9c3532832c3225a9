/*
 * Keeps a font as one strip of glyph coverage with a marker row beneath it, and a table of columns
 * and widths derived from that row. Whatever replaces the strip (assign, scale, convolve) finishes
 * by calling rebuildGlyphTable, because drawGlyph and the next transformation rely on the table
 * and glyph height matching the strip. Both transformations build a new strip, marker row
 * included, beside the old one and then swap it in.
 */
#include "draw/Font.h"

#include <algorithm>

#include "draw/Blend.h"
#include "draw/DrawingContextInterface.h"

namespace overseer {

void Font::assign(const GreyImage& picture) {
    sheet_ = picture;
    rebuildGlyphTable();
}

void Font::rebuildGlyphTable() {
    const std::int32_t width = sheet_.width();
    if (sheet_.height() < 1) {
        // No marker row, so no glyphs: nothing may read the strip.
        glyphHeight_ = 0;
        glyphs_.fill(Glyph{});
        return;
    }
    glyphHeight_ = sheet_.height() - 1;
    const std::uint8_t* marker = sheet_.pixel(0, glyphHeight_);
    std::int32_t x = 0;
    // A marker row of 0 0 0 255 255 0 gives code 0 column 0 width 3, code 1 column 3 width 2 and
    // code 2 column 5 width 1; later codes get column 6 and width 0. Runs beyond the 256th are
    // ignored.
    for (Glyph& glyph : glyphs_) {
        glyph = Glyph{x, 0};
        if (x < width) {
            const std::uint8_t m = marker[x];
            while (x < width && marker[x] == m) {
                ++glyph.width;
                ++x;
            }
        }
    }
}

void Font::scale(std::int32_t sx, std::int32_t sy) {
    if (sheet_.height() < 1) return;
    const std::int32_t width = sheet_.width();
    GreyImage scaled;
    scaled.resize(width * sx, glyphHeight_ * sy + 1);
    for (std::int32_t y = 0; y < glyphHeight_; ++y) {
        const std::uint8_t* source = sheet_.pixel(0, y);
        for (std::int32_t by = 0; by < sy; ++by) {
            std::uint8_t* target = scaled.pixel(0, y * sy + by);
            for (std::int32_t x = 0; x < width; ++x) {
                std::fill_n(target + x * sx, sx, source[x]);
            }
        }
    }
    // The marker row is widened by sx but written just once, as the new height allows one row for
    // it; runs stay distinct because neighbouring values still differ.
    const std::uint8_t* marker = sheet_.pixel(0, glyphHeight_);
    std::uint8_t* scaledMarker = scaled.pixel(0, glyphHeight_ * sy);
    for (std::int32_t x = 0; x < width; ++x) {
        std::fill_n(scaledMarker + x * sx, sx, marker[x]);
    }
    sheet_.swap(scaled);
    rebuildGlyphTable();
}

void Font::convolve(std::int32_t kw, std::int32_t kh, std::span<const std::int32_t> weights) {
    if (sheet_.height() < 1 || kw < 1 || kh < 1 ||
        weights.size() < static_cast<std::size_t>(kw) * static_cast<std::size_t>(kh)) {
        return;
    }
    std::int32_t newWidth = 0;
    for (const Glyph& glyph : glyphs_) {
        if (glyph.width > 0) newWidth += glyph.width + kw - 1;
    }
    const std::int32_t newGlyphHeight = glyphHeight_ + kh - 1;
    GreyImage spread;
    spread.resize(newWidth, newGlyphHeight + 1);

    // One glyph at a time into an integer scratch block, so that each addition
    // can be capped at 255 as it is made.
    std::vector<std::int32_t> block;
    std::int32_t ox = 0;
    for (std::int32_t code = 0; code < 256; ++code) {
        const Glyph glyph = glyphs_[static_cast<std::size_t>(code)];
        if (glyph.width <= 0) continue;
        const std::int32_t outWidth = glyph.width + kw - 1;
        block.assign(static_cast<std::size_t>(outWidth) * newGlyphHeight, 0);
        for (std::int32_t r = 0; r < glyphHeight_; ++r) {
            const std::uint8_t* source = sheet_.pixel(glyph.x, r);
            for (std::int32_t j = 0; j < glyph.width; ++j) {
                const std::int32_t v = source[j];
                if (v == 0) continue;
                for (std::int32_t ky = 0; ky < kh; ++ky) {
                    std::int32_t* out = block.data() + static_cast<std::size_t>(r + ky) * outWidth + j;
                    for (std::int32_t kx = 0; kx < kw; ++kx) {
                        // Weight 256 passes coverage through; v = 200 with weight 128 adds 100. A
                        // negative weight can take the sum below 0, which is left standing here
                        // and raised to 0 when the block is copied out.
                        const std::int32_t add = (weights[static_cast<std::size_t>(ky * kw + kx)] * v) >> 8;
                        out[kx] = std::min(out[kx] + add, 255);
                    }
                }
            }
        }
        for (std::int32_t y = 0; y < newGlyphHeight; ++y) {
            std::uint8_t* target = spread.pixel(ox, y);
            const std::int32_t* source = block.data() + static_cast<std::size_t>(y) * outWidth;
            for (std::int32_t x = 0; x < outWidth; ++x) {
                target[x] = static_cast<std::uint8_t>(std::max(source[x], 0));
            }
        }
        // Neighbouring glyphs need different marker values or they would fuse into one run. Parity
        // suffices because the table gives widths to consecutive codes from 0 with no gaps.
        std::fill_n(spread.pixel(ox, newGlyphHeight), outWidth, (code & 1) ? 255 : 0);
        ox += outWidth;
    }
    sheet_.swap(spread);
    rebuildGlyphTable();
}

void Font::drawGlyph(DrawingContextInterface& context, std::uint8_t code, std::int32_t x, std::int32_t y,
                     const Colour& colour) const {
    const std::int32_t clipLeft = context.clipLeft();
    const std::int32_t clipRight = context.clipRight();
    const std::int32_t clipTop = context.clipTop();
    const std::int32_t clipBottom = context.clipBottom();
    const Glyph glyph = glyphs_[code];
    const std::int32_t left = std::max(x, clipLeft);
    const std::int32_t right = std::min(x + glyph.width, clipRight);
    const std::int32_t top = std::max(y, clipTop);
    const std::int32_t bottom = std::min(y + glyphHeight_, clipBottom);
    // A code of width 0 also leaves here.
    if (left >= right || top >= bottom) return;
    for (std::int32_t py = top; py < bottom; ++py) {
        // Skips the columns and rows cut off by the clip: with x = 7 and clipLeft = 10, reading
        // starts 3 columns into the glyph.
        const std::uint8_t* coverage = sheet_.pixel(glyph.x + (left - x), py - y);
        std::uint32_t* pixel = context.row(py) + left;
        for (std::int32_t px = left; px < right; ++px) {
            blendCoverage(pixel++, colour, *coverage++);
        }
    }
}

}  // namespace overseer
