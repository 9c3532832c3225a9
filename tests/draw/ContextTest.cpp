/*
 * Checks the blend arithmetic on single pixels, then how a drawing context turns coordinates into
 * buffer addresses. The blend tests start from a known word, apply an ink and compare the whole
 * word, fourth byte included. The context tests compare the address of row(y)[x] with a place
 * worked out in the buffer, and the last one also writes through the context and reads the words
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draw/Blend.h"
#include "draw/Colour.h"
#include "draw/DrawingContextClipper.h"

namespace overseer {
namespace {

// The arguments run blue, green, red, the reverse of Colour's constructor. Each byte is widened
// before its shift, since 255 << 24 does not fit a signed int.
std::uint32_t word(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t fourth) {
    return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(fourth) << 24);
}

TEST(Colour, IsStoredBlueGreenRedAlpha) {
    const Colour c(1, 2, 3, 4);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&c);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 4);
}

struct BlendCase {
    std::uint8_t source;
    std::uint8_t target;
    bool coverage;
    std::uint8_t expected;
};

// Full strength falls short of the ink: 255 * 255 >> 8 = 254 for alpha, 255 * 255 * 255 >> 16 =
// 253 for coverage. Downwards the shift rounds toward minus infinity, so alpha takes off 255 and
// ends at 0, coverage takes off 254 and ends at 1.
TEST(Blend, WorkedNumbers) {
    const BlendCase cases[] = {
        {255, 0, false, 254},  // white over black, alpha
        {0, 255, false, 0},    // black over white, alpha
        {255, 0, true, 253},   // white over black, coverage
        {0, 255, true, 1},     // black over white, coverage
    };
    for (const auto& c : cases) {
        std::uint32_t pixel = word(c.target, c.target, c.target, 0);
        const Colour ink(c.source, c.source, c.source, 255);
        if (c.coverage)
            blendCoverage(&pixel, ink, 255);
        else
            blendAlpha(&pixel, ink, 255);
        EXPECT_EQ(pixel, word(c.expected, c.expected, c.expected, 255))
            << "source " << int(c.source) << " coverage " << c.coverage;
    }
}

// The ink is invisible for a different reason each time: a weight of 0 passed to blendAlpha, then
// a colour whose own alpha is 0 under full coverage.
TEST(Blend, InvisibleInkStillSetsTheFourthByte) {
    std::uint32_t pixel = word(10, 20, 30, 7);
    blendAlpha(&pixel, Colour(200, 200, 200, 255), 0);
    EXPECT_EQ(pixel, word(10, 20, 30, 255));
    pixel = word(10, 20, 30, 7);
    blendCoverage(&pixel, Colour(200, 200, 200, 0), 255);
    EXPECT_EQ(pixel, word(10, 20, 30, 255));
}

TEST(Blend, ChannelsBlendSeparately) {
    // Opaque (red 10, green 20, blue 30) over black lands one below each value.
    std::uint32_t pixel = 0;
    blendAlpha(&pixel, Colour(10, 20, 30, 255), 255);
    EXPECT_EQ(pixel, word(29, 19, 9, 255));
}

TEST(DrawingContextClipper, StartsWithTheWholeBufferAsClip) {
    std::vector<std::uint32_t> buffer(40 * 30);
    DrawingContextClipper dc(40, 30, buffer.data());
    EXPECT_EQ(dc.clipLeft(), 0);
    EXPECT_EQ(dc.clipTop(), 0);
    EXPECT_EQ(dc.clipRight(), 40);
    EXPECT_EQ(dc.clipBottom(), 30);
    EXPECT_EQ(dc.clipWidth(), 40);
    EXPECT_EQ(dc.clipHeight(), 30);
    EXPECT_EQ(dc.stride(), 40);
    EXPECT_EQ(dc.row(0), buffer.data());
    EXPECT_EQ(&dc.row(7)[5], &buffer[7 * 40 + 5]);
}

TEST(DrawingContextClipper, ViewportWithOriginAtZeroMapsStraight) {
    std::vector<std::uint32_t> buffer(200 * 100);
    DrawingContextClipper dc(200, 100, buffer.data());
    // The origin comes first, then the clip's left, top, width and height. Right and bottom are
    // exclusive: 100 + 20 = 120.
    dc.setViewport(0, 0, 100, 50, 20, 10);
    EXPECT_EQ(dc.clipLeft(), 100);
    EXPECT_EQ(dc.clipTop(), 50);
    EXPECT_EQ(dc.clipRight(), 120);
    EXPECT_EQ(dc.clipBottom(), 60);
    EXPECT_EQ(dc.clipWidth(), 20);
    EXPECT_EQ(dc.clipHeight(), 10);
    EXPECT_EQ(&dc.row(55)[105], &buffer[55 * 200 + 105]);
}

TEST(DrawingContextClipper, ViewportOriginShiftsTheBuffer) {
    std::vector<std::uint32_t> buffer(64 * 48);
    DrawingContextClipper dc(64, 48, buffer.data());
    // Point (10, 20) now falls on the first word and (14, 24) on word 4 * 64 + 4 = 260. Columns of
    // row 20 left of 10 would lie before the buffer.
    dc.setViewport(10, 20, 10, 20, 5, 5);
    EXPECT_EQ(&dc.row(20)[10], &buffer[0]);
    EXPECT_EQ(&dc.row(24)[14], &buffer[4 * 64 + 4]);
    // Back to the plain mapping.
    dc.setViewport(0, 0, 0, 0, 64, 48);
    EXPECT_EQ(&dc.row(3)[2], &buffer[3 * 64 + 2]);
}

TEST(DrawingContextClipper, OwnsABufferOnlyWhenGivenNone) {
    // The owned buffer is written end to end and freed by the destructor (the
    // sanitizer build reports a leak or an overrun); a borrowed one survives.
    {
        // Every pixel its own word, so that rows that overlap or stray show.
        DrawingContextClipper owned(17, 9, nullptr);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) owned.row(y)[x] = static_cast<std::uint32_t>(0x01000000 + y * 17 + x);
        for (int y = 0; y < 9; ++y) {
            // Rows follow one another without padding, which lets row(0)[y * 17 + x] reach every
            // pixel below.
            EXPECT_EQ(owned.row(y) - owned.row(0), 17 * y) << "row " << y;
            for (int x = 0; x < 17; ++x)
                EXPECT_EQ(owned.row(0)[y * 17 + x], static_cast<std::uint32_t>(0x01000000 + y * 17 + x))
                    << x << "," << y;
        }
    }
    std::vector<std::uint32_t> buffer(4 * 4, 0xABCDEF01u);
    {
        DrawingContextClipper borrowed(4, 4, buffer.data());
        borrowed.row(3)[3] = 5;
    }
    // Row 3, column 3 is word 3 * 4 + 3 = 15.
    EXPECT_EQ(buffer[15], 5u);
    EXPECT_EQ(buffer[0], 0xABCDEF01u);
}

}  // namespace
}  // namespace overseer
