#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "draw/Bullet3x3.h"
#include "draw/DrawingContextClipper.h"
#include "draw/SmoothLine.h"
#include "draw/SmoothPolygon.h"

namespace overseer {
namespace {

std::vector<int> mask(const Bullet3x3& brush, int xPhase, int yPhase) {
    const std::uint8_t* m = brush.masks() + yPhase * 256 + xPhase * 16;
    return std::vector<int>(m, m + 16);
}

TEST(Bullet3x3, QuantisedSizes) {
    struct Case {
        float diameter;
        int q;
    } cases[] = {{1.0f, 16},
                 {0.01f, 1},
                 {5.0f, 48},
                 {2.9f, 47},
                 {3.0f, 48},
                 {0.0f, 1},
                 {-2.0f, 1},
                 {1.01f, 17},
                 {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const Case& c : cases) EXPECT_EQ(Bullet3x3::quantise(c.diameter), c.q) << c.diameter;
}

TEST(Bullet3x3, PhaseMasks) {
    Bullet3x3 brush;
    brush.setSize(1.0f);
    EXPECT_EQ(mask(brush, 0, 0), (std::vector<int>{0, 26, 0, 0, 26, 241, 26, 0, 0, 26, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(mask(brush, 8, 8), (std::vector<int>{0, 0, 0, 0, 0, 111, 111, 0, 0, 111, 111, 0, 0, 0, 0, 0}));

    brush.setSize(3.0f);
    EXPECT_EQ(mask(brush, 0, 0), (std::vector<int>{175, 252, 175, 0, 252, 255, 252, 0, 175, 252, 175, 0, 0, 0, 0, 0}));
    // At the last phase the disc is nearly centred on pixel (2, 2) and reaches
    // into the block's last row and column, but no further than its first.
    const std::vector<int> last = mask(brush, 15, 15);
    EXPECT_EQ(last[10], 255);
    EXPECT_GT(last[15], 0);
    EXPECT_EQ(last[0], 0);

    // 2.9 and 3.0 draw the same disc (the radius is capped) from two tables.
    Bullet3x3 other;
    other.setSize(2.9f);
    EXPECT_NE(other.masks(), brush.masks());
    EXPECT_TRUE(std::equal(other.masks(), other.masks() + Bullet3x3::kMaskTableSize, brush.masks()));
}

TEST(Bullet3x3, BrushesOfOneSizeShareOneTable) {
    // 1.5625 pixels (q 25) is a size no other test uses.
    Bullet3x3 a, b;
    const std::size_t before = Bullet3x3::cachedSizes();
    a.setSize(1.5625f);
    EXPECT_EQ(Bullet3x3::cachedSizes(), before + 1);
    const std::uint8_t* table = a.masks();
    b.setSize(1.55f);
    EXPECT_EQ(b.masks(), table);
    EXPECT_EQ(Bullet3x3::cachedSizes(), before + 1);
    // Other sizes come and go; the table stays where it is.
    a.setSize(0.3f);
    a.setSize(2.2f);
    a.setSize(1.5625f);
    EXPECT_EQ(a.masks(), table);
}

TEST(SmoothLine, StampCounts) {
    struct Case {
        float x0, y0, x1, y1;
        int stamps;
    } cases[] = {{10, 10, 10, 10, 1}, {10, 10, 20, 10, 21}, {0, 0, 3, 4, 11}, {5.5f, 3, 5.5f, 2.7f, 1}};
    std::vector<std::uint32_t> pixels(32 * 32);
    DrawingContextClipper dc(32, 32, pixels.data());
    for (const Case& c : cases) {
        SmoothLine line;
        line.setEnds(c.x0, c.y0, c.x1, c.y1);
        line.draw(dc);
        EXPECT_EQ(line.brush().stampCount(), c.stamps) << c.x0 << "," << c.y0;
    }
}

constexpr int kW = 64;
constexpr int kH = 64;

struct Canvas {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH, 0);
    DrawingContextClipper dc{kW, kH, pixels.data()};
    std::uint8_t red(int x, int y) const { return (pixels[y * kW + x] >> 16) & 0xFF; }
};

TEST(SmoothLine, ADotSitsOnItsPixelCentre) {
    Canvas c;
    SmoothLine dot;
    dot.setColour(Colour(255, 255, 255, 255));
    dot.setEnds(10, 20, 10, 20);
    dot.draw(c.dc);
    EXPECT_EQ(c.pixels[20 * kW + 10], 0xFFEFEFEFu);  // coverage 241: 239
    EXPECT_EQ(c.red(9, 20), 25);                     // coverage 26
    EXPECT_EQ(c.red(11, 20), 25);
    EXPECT_EQ(c.red(10, 19), 25);
    EXPECT_EQ(c.red(10, 21), 25);
    EXPECT_EQ(c.red(9, 19), 0);
    EXPECT_EQ(c.red(12, 20), 0);
}

TEST(SmoothLine, ClippedStrokeTouchesNothingOutsideTheClip) {
    // A horizontal line on the clip's top row: its window reaches a row above.
    {
        Canvas whole;
        Canvas cut;
        cut.dc.setViewport(0, 0, 0, 50, kW, 14);
        SmoothLine line;
        line.setEnds(5, 50, 40, 50);
        line.draw(whole.dc);
        line.draw(cut.dc);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(cut.pixels[y * kW + x], y < 50 ? 0u : whole.pixels[y * kW + x]) << x << "," << y;
        EXPECT_NE(whole.pixels[49 * kW + 20], 0u);  // the row above was in reach
    }
    // A thick outline crossing every edge of a small clip rectangle.
    const PointF points[] = {{3, 8}, {58, 12.5f}, {40, 60}, {9.25f, 41.75f}};
    SmoothPolygon shape;
    shape.setWidth(3.0f);
    shape.setColour(Colour(200, 100, 50, 200));
    shape.setPoints(4, points);
    Canvas whole;
    shape.draw(whole.dc);
    Canvas cut;
    cut.dc.setViewport(0, 0, 6, 10, 45, 40);
    shape.draw(cut.dc);
    int inside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inClip = x >= 6 && x < 51 && y >= 10 && y < 50;
            const std::uint32_t want = inClip ? whole.pixels[y * kW + x] : 0u;
            ASSERT_EQ(cut.pixels[y * kW + x], want) << x << "," << y;
            inside += inClip && want != 0;
        }
    EXPECT_GT(inside, 50);
}

TEST(SmoothPolygon, CornersAreBlendedOnce) {
    const PointF points[] = {{10, 10}, {20, 10}, {20, 20}};
    Canvas polygon;
    SmoothPolygon shape;
    shape.setColour(Colour(255, 255, 255, 255));
    shape.setPoints(3, points);
    shape.draw(polygon.dc);
    EXPECT_EQ(polygon.red(20, 10), 239);  // one blend of the vertex stamp's 241
    EXPECT_EQ(polygon.red(20, 20), 239);
    // The window left the first point long before the closing side comes
    // back to it, so that corner is blended once more.
    EXPECT_GT(polygon.red(10, 10), 239);

    // The same two sides as separate lines blend the corner twice.
    Canvas lines;
    SmoothLine line;
    line.setColour(Colour(255, 255, 255, 255));
    line.setEnds(10, 10, 20, 10);
    line.draw(lines.dc);
    line.setEnds(20, 10, 20, 20);
    line.draw(lines.dc);
    EXPECT_GT(lines.red(20, 10), 239);
}

TEST(SmoothPolygon, EmptyDrawsNothingAndOnePointADisc) {
    Canvas none;
    SmoothPolygon shape;
    shape.draw(none.dc);
    shape.setPoints(0, nullptr);
    shape.draw(none.dc);
    for (std::uint32_t p : none.pixels) ASSERT_EQ(p, 0u);

    const PointF one[] = {{30, 31}};
    shape.setPoints(1, one);
    shape.setColour(Colour(255, 255, 255, 255));
    Canvas disc;
    shape.draw(disc.dc);
    SmoothLine dot;
    dot.setColour(Colour(255, 255, 255, 255));
    dot.setEnds(30, 31, 30, 31);
    Canvas expected;
    dot.draw(expected.dc);
    EXPECT_EQ(disc.pixels, expected.pixels);
    EXPECT_EQ(disc.red(30, 31), 239);
}

}  // namespace
}  // namespace overseer
