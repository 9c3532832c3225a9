#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "draw/Colour.h"
#include "draw/DrawingContextClipper.h"
#include "draw/Font.h"
#include "draw/GreyImage.h"
#include "draw/TextLabel.h"

namespace overseer {
namespace {

constexpr std::array<std::int32_t, 9> kRing = {255, 255, 255, 255, 0, 255, 255, 255, 255};

// A strip of the given glyph rows with the marker row below them.
GreyImage strip(std::int32_t width, const std::vector<std::vector<std::uint8_t>>& rows) {
    GreyImage picture;
    picture.resize(width, static_cast<std::int32_t>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::int32_t x = 0; x < width; ++x) *picture.pixel(x, static_cast<std::int32_t>(y)) = rows[y][x];
    }
    return picture;
}

// Ten columns, two glyph rows; glyphs of codes 0..3 are 3, 2, 4 and 1 wide.
GreyImage tenColumnStrip() {
    return strip(
        10, {{0, 0, 0, 9, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 77}, {0, 0, 0, 255, 255, 0, 0, 0, 0, 255}});
}

void expectGlyph(const Font& font, int code, std::int32_t x, std::int32_t width) {
    EXPECT_EQ(font.glyphX(static_cast<std::uint8_t>(code)), x) << "code " << code;
    EXPECT_EQ(font.glyphWidth(static_cast<std::uint8_t>(code)), width) << "code " << code;
}

// The first glyphs, from code 0 on, each as its x and width.
struct Glyph {
    std::int32_t x, width;
};
void expectGlyphs(const Font& font, std::initializer_list<Glyph> glyphs) {
    int code = 0;
    for (const Glyph& g : glyphs) expectGlyph(font, code++, g.x, g.width);
}

TEST(Font, NewFontHasNoGlyphs) {
    Font font;
    EXPECT_EQ(font.glyphHeight(), 0);
    for (int code = 0; code < 256; ++code) expectGlyph(font, code, 0, 0);
}

TEST(Font, MarkerRunsGiveTheGlyphTable) {
    Font font;
    font.assign(tenColumnStrip());
    EXPECT_EQ(font.glyphHeight(), 2);
    expectGlyphs(font, {{0, 3}, {3, 2}, {5, 4}, {9, 1}});
    for (int code = 4; code < 256; ++code) expectGlyph(font, code, 10, 0);
}

TEST(Font, ScaleReplicatesPixelsAndMarkers) {
    Font font;
    font.assign(tenColumnStrip());
    font.scale(2, 2);
    EXPECT_EQ(font.sheet().width(), 20);
    EXPECT_EQ(font.sheet().height(), 5);
    EXPECT_EQ(font.glyphHeight(), 4);
    expectGlyphs(font, {{0, 6}, {6, 4}, {10, 8}, {18, 2}});
    // Pixel (3, 0) = 9 fills columns 6..7 of rows 0..1; (9, 1) = 77 fills 18..19 of rows 2..3.
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            std::uint8_t expected = 0;
            if (y < 2 && (x == 6 || x == 7)) expected = 9;
            if (y >= 2 && x >= 18) expected = 77;
            EXPECT_EQ(*font.sheet().pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Font, ConvolveLaysGlyphsOutAfreshWithAlternatingMarkers) {
    Font font;
    font.assign(tenColumnStrip());
    font.convolve(3, 3, kRing);
    EXPECT_EQ(font.sheet().width(), 18);
    EXPECT_EQ(font.glyphHeight(), 4);
    expectGlyphs(font, {{0, 5}, {5, 4}, {9, 6}, {15, 3}});
    for (int code = 4; code < 256; ++code) expectGlyph(font, code, 18, 0);
    const std::int32_t marker = font.glyphHeight();
    for (std::int32_t x = 0; x < 18; ++x) {
        const bool odd = (x >= 5 && x < 9) || x >= 15;
        EXPECT_EQ(*font.sheet().pixel(x, marker), odd ? 255 : 0) << x;
    }
}

TEST(Font, RingSpreadsAPixelIntoItsNeighboursOnly) {
    Font font;
    font.assign(strip(3, {{0, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 0}}));  // one 3-wide glyph
    font.convolve(3, 3, kRing);
    ASSERT_EQ(font.glyphWidth(0), 5);
    ASSERT_EQ(font.glyphHeight(), 5);
    // The ink at glyph (1, 1) lands at (2, 2) with its ring around it.
    for (std::int32_t y = 0; y < 5; ++y) {
        for (std::int32_t x = 0; x < 5; ++x) {
            const bool ring = x >= 1 && x <= 3 && y >= 1 && y <= 3 && !(x == 2 && y == 2);
            EXPECT_EQ(*font.sheet().pixel(x, y), ring ? 254 : 0) << x << "," << y;
        }
    }
}

TEST(Font, RingSumsAreCappedAt255) {
    Font font;
    font.assign(strip(2, {{255, 255}, {0, 0}}));  // two inked pixels side by side
    font.convolve(3, 3, kRing);
    ASSERT_EQ(font.glyphWidth(0), 4);
    const GreyImage& s = font.sheet();
    // Each pixel's own place gets 254 from its neighbour only.
    EXPECT_EQ(*s.pixel(1, 1), 254);
    EXPECT_EQ(*s.pixel(2, 1), 254);
    // Places both reach: capped.
    EXPECT_EQ(*s.pixel(1, 0), 255);
    EXPECT_EQ(*s.pixel(2, 2), 255);
    // Places only one reaches.
    EXPECT_EQ(*s.pixel(0, 0), 254);
    EXPECT_EQ(*s.pixel(3, 2), 254);
}

TEST(Font, StripWithoutRowsHasNoGlyphsAndStaysSafe) {
    GreyImage empty;
    empty.resize(7, 0);
    Font font;
    font.assign(empty);
    EXPECT_EQ(font.glyphHeight(), 0);
    for (int code = 0; code < 256; ++code) expectGlyph(font, code, 0, 0);
    font.scale(2, 2);
    font.convolve(3, 3, kRing);
    EXPECT_EQ(font.glyphWidth(0), 0);

    // Only a marker row: glyphs with widths but no rows to draw.
    Font flat;
    flat.assign(strip(4, {{0, 0, 255, 255}}));
    EXPECT_EQ(flat.glyphHeight(), 0);
    expectGlyph(flat, 1, 2, 2);
}

TEST(Font, ConvolveIgnoresTooFewWeights) {
    Font font;
    font.assign(tenColumnStrip());
    const std::array<std::int32_t, 4> four = {255, 255, 255, 255};
    font.convolve(3, 3, four);
    EXPECT_EQ(font.sheet().width(), 10);
    expectGlyph(font, 2, 5, 4);
}

struct Canvas {
    std::vector<std::uint32_t> pixels;
    DrawingContextClipper context;
    Canvas(std::int32_t w, std::int32_t h) : pixels(static_cast<std::size_t>(w) * h, 0), context(w, h, pixels.data()) {}
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y) * 20 + x]; }
};

// A font whose code 1 is a 1 x 2 block of full coverage and whose code 200 is
// a 3-wide glyph with a single inked pixel.
Font testFont() {
    std::vector<std::vector<std::uint8_t>> rows(3, std::vector<std::uint8_t>(205, 0));
    for (std::int32_t x = 0; x < 205; ++x) rows[2][x] = static_cast<std::uint8_t>((x & 1) ? 255 : 0);
    // Codes 0..199 are one column each; code 200 spans columns 200..202.
    rows[2][200] = rows[2][201] = rows[2][202] = 0;
    rows[2][203] = 255;
    rows[2][204] = 0;
    rows[0][1] = rows[1][1] = 255;
    rows[0][201] = 128;
    Font font;
    font.assign(strip(205, rows));
    return font;
}

TEST(Font, DrawGlyphBlendsCoverageAndStaysInsideTheClip) {
    const Font font = testFont();
    ASSERT_EQ(font.glyphWidth(200), 3);
    const Colour white(255, 255, 255, 255);
    Canvas whole(20, 10);
    font.drawGlyph(whole.context, 200, 5, 4, white);
    // Coverage 128 of white over black: (255 * 128 * 255) >> 16.
    EXPECT_EQ(whole.at(6, 4), 0xFF7F7F7Fu);
    EXPECT_EQ(whole.at(5, 4), 0xFF000000u);  // touched: fourth byte set
    EXPECT_EQ(whole.at(8, 4), 0u);           // right of the glyph
    EXPECT_EQ(whole.at(5, 6), 0u);           // below the glyph

    // Half outside the clip: exactly the inside part of the same picture.
    Canvas clipped(20, 10);
    clipped.context.setViewport(0, 0, 6, 0, 10, 5);
    font.drawGlyph(clipped.context, 200, 5, 4, white);
    for (std::int32_t y = 0; y < 10; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= 6 && x < 16 && y < 5;
            EXPECT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : 0u) << x << "," << y;
        }
    }
}

TEST(TextLabel, MeasuresAndDrawsByteByByte) {
    const Font font = testFont();
    TextLabel label;
    label.setText("\x01\x01");
    EXPECT_EQ(label.width(), 0);
    EXPECT_EQ(label.height(), 0);
    label.setFont(&font);
    EXPECT_EQ(label.width(), 2);
    EXPECT_EQ(label.height(), 2);
    EXPECT_EQ(label.colour(), Colour(0, 0, 0, 255));

    // A byte above 127 draws its own glyph and moves the pen by its width.
    label.setText("\xC8\x01");
    EXPECT_EQ(label.width(), 4);
    label.setColour(Colour(255, 255, 255, 255));
    label.setPosition(2, 3);
    Canvas canvas(20, 10);
    label.draw(canvas.context);
    EXPECT_EQ(canvas.at(3, 3), 0xFF7F7F7Fu);  // code 200's inked pixel
    EXPECT_EQ(canvas.at(5, 3), 0xFFFDFDFDu);  // code 1 at pen 2 + 3
    EXPECT_EQ(canvas.at(5, 4), 0xFFFDFDFDu);
    EXPECT_EQ(canvas.at(6, 3), 0u);
}

TEST(TextLabel, WithoutFontDrawsNothing) {
    TextLabel label;
    label.setText("abc");
    Canvas canvas(20, 10);
    label.draw(canvas.context);
    for (std::uint32_t p : canvas.pixels) EXPECT_EQ(p, 0u);
}

TEST(TextLabel, DigitOnesMeasureTwiceTheirWidth) {
    std::vector<std::vector<std::uint8_t>> rows(2, std::vector<std::uint8_t>(54, 0));
    for (std::int32_t x = 0; x < 49; ++x) rows[1][x] = static_cast<std::uint8_t>((x & 1) ? 255 : 0);
    for (std::int32_t x = 49; x < 54; ++x) rows[1][x] = 255;  // code 49 ('1') is 5 wide
    Font font;
    font.assign(strip(54, rows));
    TextLabel label;
    label.setFont(&font);
    label.setText("11");
    EXPECT_EQ(label.width(), 10);
}

}  // namespace
}  // namespace overseer
