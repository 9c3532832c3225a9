/*
 * Draws axis-aligned lines, filled rectangles and outlines into a small canvas in memory and
 * checks which pixels changed and to what. The shapes draw through a clipper that holds the canvas
 * size, its pixels and the clip set by setViewport. The fourth byte starts at 0 and becomes 255
 * where something was drawn, so even a pixel painted black can be told from an untouched one. The
 * expected colours fit old + (new - old) * alpha / 256, rounded down, so opaque 255 over 0 gives
 * 254.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "draw/AxisLine.h"
#include "draw/DrawingContextClipper.h"
#include "draw/FilledRect.h"
#include "draw/RectOutline.h"

namespace overseer {
namespace {

constexpr int kW = 32;
constexpr int kH = 24;
constexpr std::uint32_t kBlack = 0x00000000u;  // fourth byte 0: never touched

struct Canvas {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH, kBlack);
    // Must stay below pixels: members are initialised in the order they are declared, and this one
    // is given the address of the vector's storage.
    DrawingContextClipper dc{kW, kH, pixels.data()};
    std::uint32_t at(int x, int y) const { return pixels[y * kW + x]; }
    int touched() const {
        int n = 0;
        for (std::uint32_t p : pixels) n += (p >> 24) == 255;
        return n;
    }
};

// A y1 of -1 marks the row that goes through setHorizontal. Both ends count, so columns 3 to 10
// have length 8 and a single point has length 1 and counts as vertical; length 0 is left to a line
// never set.
TEST(AxisLine, SettersOrderTheEnds) {
    struct Case {
        int x0, y0, x1, y1;
        bool vertical;
        int x, y, length;
    } cases[] = {
        {10, 5, 3, -1, false, 3, 5, 8},  // setHorizontal (10, 5, 3)
        {4, 9, 4, 2, true, 4, 2, 8},
        {1, 2, 6, 7, false, 1, 2, 6},  // the second row is ignored
        {7, 7, 7, 7, true, 7, 7, 1},
    };
    for (const Case& c : cases) {
        AxisLine line;
        if (c.y1 == -1)
            line.setHorizontal(c.x0, c.y0, c.x1);
        else
            line.setEnds(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(line.vertical(), c.vertical);
        EXPECT_EQ(line.x(), c.x);
        EXPECT_EQ(line.y(), c.y);
        EXPECT_EQ(line.length(), c.length);
    }
    AxisLine fresh;
    EXPECT_FALSE(fresh.vertical());
    EXPECT_EQ(fresh.length(), 0);
    EXPECT_EQ(fresh.colour(), Colour(0, 0, 0, 255));
}

TEST(AxisLine, DrawsOnlyInsideTheClip) {
    Canvas c;
    c.dc.setViewport(0, 0, 5, 6, 10, 8);  // columns 5..14, rows 6..13
    AxisLine line;
    line.setColour(Colour(255, 255, 255, 255));

    line.setVertical(7, 0, 20);  // crosses the top and bottom edges
    line.draw(c.dc);
    line.setHorizontal(0, 9, 30);  // crosses left and right
    line.draw(c.dc);
    line.setHorizontal(0, 5, 30);  // the row above the clip
    line.draw(c.dc);
    line.setVertical(15, 0, 20);  // the column right of it
    line.draw(c.dc);

    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inClip = x >= 5 && x < 15 && y >= 6 && y < 14;
            // The crossing at (7, 9) is drawn twice and still holds 0xFE, as 254 + (255 - 254) *
            // 255 / 256 rounds down to 254.
            const bool onLine = (x == 7 || y == 9) && inClip;
            ASSERT_EQ(c.at(x, y), onLine ? 0xFFFEFEFEu : kBlack) << x << "," << y;
        }
}

// At alpha 0 a line keeps the colour bytes but still marks its pixels, unlike FilledRect, which
// then draws nothing. Columns 2 to 5 make the four touched pixels.
TEST(AxisLine, InvisibleColourOnlySetsTheFourthByte) {
    Canvas c;
    for (auto& p : c.pixels) p = 0x00102030u;
    AxisLine line;
    line.setColour(Colour(255, 255, 255, 0));
    line.setHorizontal(2, 3, 5);
    line.draw(c.dc);
    EXPECT_EQ(c.at(2, 3), 0xFF102030u);
    EXPECT_EQ(c.at(5, 3), 0xFF102030u);
    EXPECT_EQ(c.at(6, 3), 0x00102030u);
    EXPECT_EQ(c.touched(), 4);
}

// Opaque 30, 20, 10 over black come out one lower, as in 30 * 255 / 256 = 29. The rectangle covers
// columns 2 to 5 and rows 3 to 7, 20 pixels.
TEST(FilledRect, BlendsWithTheAlphaRule) {
    Canvas c;
    FilledRect rect;
    rect.setColour(Colour(10, 20, 30, 255));
    rect.setRect(2, 3, 4, 5);
    rect.draw(c.dc);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&c.pixels[3 * kW + 2]);
    EXPECT_EQ(bytes[0], 29);
    EXPECT_EQ(bytes[1], 19);
    EXPECT_EQ(bytes[2], 9);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(c.touched(), 20);
    EXPECT_EQ(c.at(5, 7), c.at(2, 3));
}

TEST(FilledRect, ClipsAndSkipsEmptyOrInvisibleRectangles) {
    Canvas c;
    c.dc.setViewport(0, 0, 10, 10, 6, 6);  // columns and rows 10..15
    FilledRect rect;
    rect.setColour(Colour(200, 200, 200, 255));
    rect.setRect(7, 12, 5, 20);  // straddles the left and bottom edges
    rect.draw(c.dc);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The rectangle spans columns 7 to 11 and rows 12 to 31; the clip leaves columns 10
            // and 11 of rows 12 to 15.
            const bool in = x >= 10 && x < 12 && y >= 12 && y < 16;
            ASSERT_EQ(c.at(x, y) >> 24, in ? 255u : 0u) << x << "," << y;
        }
    const std::vector<std::uint32_t> before = c.pixels;

    // None of these may change a pixel. In the last, x + w would be 2147485000, above the largest
    // 32-bit int, 2147483647.
    struct Rect {
        int x, y, w, h, alpha;
    } nothing[] = {
        {0, 0, 9, 9, 255},               // outside the clip
        {11, 11, 0, 3, 255},             // no width
        {11, 11, 3, -2, 255},            // negative height
        {10, 10, 6, 6, 0},               // invisible: not even the fourth byte
        {2147483000, 11, 2000, 2, 255},  // far off, must not overflow
    };
    for (const Rect& r : nothing) {
        rect.setRect(r.x, r.y, r.w, r.h);
        rect.setColour(Colour(255, 0, 0, static_cast<std::uint8_t>(r.alpha)));
        rect.draw(c.dc);
        ASSERT_EQ(c.pixels, before) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

// Draws the outline in half-transparent white over black and counts how often
// each pixel was blended: once gives 127, twice 191.
std::map<std::uint32_t, int> outlineValues(int x, int y, int w, int h) {
    Canvas c;
    RectOutline outline;
    outline.setColour(Colour(255, 255, 255, 128));
    outline.setRect(x, y, w, h);
    outline.draw(c.dc);
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t p : c.pixels)
        if (p != kBlack) ++counts[p];
    return counts;
}

// A 10 by 10 outline has two rows of 10 and two sides of 8, 36 pixels; 5 by 3 has 10 + 2 = 12.
TEST(RectOutline, PixelCounts) {
    const std::uint32_t once = 0xFF7F7F7Fu;
    const std::uint32_t twice = 0xFFBFBFBFu;
    EXPECT_EQ(outlineValues(0, 0, 10, 10), (std::map<std::uint32_t, int>{{once, 36}}));
    EXPECT_EQ(outlineValues(3, 4, 5, 3), (std::map<std::uint32_t, int>{{once, 12}}));
    // Two rows: both in full, the collapsed sides land on the ends of the top.
    EXPECT_EQ(outlineValues(0, 0, 10, 2), (std::map<std::uint32_t, int>{{once, 18}, {twice, 2}}));
    EXPECT_TRUE(outlineValues(5, 5, 0, 10).empty());
    EXPECT_TRUE(outlineValues(5, 5, 10, 0).empty());
}

// The sides start one row below the top and end one above the bottom, so the corners belong to the
// rows and are not blended twice.
TEST(RectOutline, LineLayout) {
    RectOutline outline;
    outline.setRect(2, 3, 10, 10);
    EXPECT_EQ(outline.top().y(), 3);
    EXPECT_EQ(outline.top().length(), 10);
    EXPECT_EQ(outline.bottom().y(), 12);
    EXPECT_EQ(outline.left().x(), 2);
    EXPECT_EQ(outline.left().y(), 4);
    EXPECT_EQ(outline.left().length(), 8);
    EXPECT_EQ(outline.right().x(), 11);
}

}  // namespace
}  // namespace overseer
