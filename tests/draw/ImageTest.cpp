/*
 * Checks how pictures are stored, blended, clipped, turned and freed of a matte, mostly by
 * comparing whole canvases pixel by pixel. The drawing tests paint a picture whose colours encode
 * their own coordinates onto a canvas of one known background, then work out for each canvas pixel
 * which source pixel should show there. Clipped drawing is compared with an unclipped drawing of
 * the same picture. The expected colours come from blendPixel itself, so these tests rest on the
 * one that checks blendPixel against numbers worked by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draw/Blend.h"
#include "draw/DrawingContextClipper.h"
#include "draw/GreyImage.h"
#include "draw/Image.h"
#include "draw/Sprite.h"

namespace overseer {
namespace {

// A blend sets the fourth byte to 255 even for clear ink, so a 0 there proves that a pixel was
// never drawn on.
constexpr std::uint32_t kBackground = 0x00405060u;  // fourth byte 0: untouched

// The parts are not masked: a value above 255 would spill into the next channel.
std::uint32_t argb(int a, int r, int g, int b) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// A picture whose every pixel tells where it came from; some are translucent.
Image numberedPicture(int width, int height) {
    Image image;
    image.resize(width, height);
    // Red holds the column and green the row, so the picture may be at most 26 wide and 13 high
    // before 10 * u or 20 * v passes 255. Pixel (2, 1) has the sum 3 and gets alpha 128; pixel (1,
    // 1) has the sum 2 and is opaque.
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u) *image.pixel(u, v) = argb((u + v) % 3 == 0 ? 128 : 255, 10 * u, 20 * v, 77);
    return image;
}

// What a canvas pixel must hold after one source pixel has been drawn on it once. A pixel drawn
// twice would generally differ.
std::uint32_t blended(std::uint32_t source) {
    std::uint32_t p = kBackground;
    blendPixel(&p, source);
    return p;
}

// The order of the members matters: dc takes the address of the pixels while it is built, so
// pixels must be declared first. Reading with at() goes straight to the buffer, which matches
// drawing coordinates as long as the viewport's origin stays at (0, 0).
struct Canvas {
    static constexpr int kW = 40;
    static constexpr int kH = 36;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH, kBackground);
    DrawingContextClipper dc{kW, kH, pixels.data()};
    std::uint32_t at(int x, int y) const { return pixels[y * kW + x]; }
};

TEST(Image, ResizeKeepsWordsInPlace) {
    Image image;
    image.resize(2, 2);
    for (int i = 0; i < 4; ++i) image.data()[i] = i + 1;
    image.resize(3, 2);
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
    // Word 3 was pixel (1, 1) at width 2 and is pixel (0, 1) at width 3. A caller that resizes a
    // filled picture must therefore fill it again.
    EXPECT_EQ(image.data()[3], 4u);  // not re-laid out into rows of 3
    EXPECT_EQ(image.pixel(1, 1), image.data() + 4);
}

// blendPixel worked by hand over kBackground (red 64, green 80, blue 96):
// d + ((s - d) * a >> 8) a channel, the shift rounding toward minus infinity.
TEST(Image, BlendPixelWorkedNumbers) {
    struct Case {
        std::uint32_t source;
        std::uint32_t expected;
    } cases[] = {
        // Opaque red: 64 + (191 * 255 >> 8) = 254; 80 + (-80 * 255 >> 8) = 0.
        {argb(255, 255, 0, 0), argb(255, 254, 0, 0)},
        // Half: 64 + (-64 * 128 >> 8) = 32, 80 + (175 * 128 >> 8) = 167,
        // 96 + (4 * 128 >> 8) = 98.
        {argb(128, 0, 255, 100), argb(255, 32, 167, 98)},
        // Nearly clear black still darkens by one: -64 >> 8 = -1.
        {argb(1, 0, 0, 0), argb(255, 63, 79, 95)},
        // Clear white: only the fourth byte changes.
        {argb(0, 255, 255, 255), argb(255, 64, 80, 96)},
    };
    for (const Case& c : cases) EXPECT_EQ(blended(c.source), c.expected) << std::hex << c.source;
}

TEST(Image, BlitBlendsEachPixelWithItsOwnAlpha) {
    Canvas c;
    const Image image = numberedPicture(5, 4);
    image.blit(c.dc, 7, 9);
    for (int y = 0; y < Canvas::kH; ++y)
        for (int x = 0; x < Canvas::kW; ++x) {
            // The 5 x 4 picture covers columns 7 to 11 and rows 9 to 12. The loops visit the whole
            // canvas, so a stray write outside it fails too.
            const bool inside = x >= 7 && x < 12 && y >= 9 && y < 13;
            const std::uint32_t want = inside ? blended(*image.pixel(x - 7, y - 9)) : kBackground;
            ASSERT_EQ(c.at(x, y), want) << x << "," << y;
        }
}

TEST(Image, BlitClippedShowsTheSamePixelsInside) {
    const Image image = numberedPicture(10, 8);
    Canvas whole;
    image.blit(whole.dc, 4, 6);

    struct Clip {
        int x, y, w, h;
    } clips[] = {
        {9, 0, 31, 36},  // cuts the left half off
        {0, 0, 9, 36},   // keeps only the left half
        {0, 10, 40, 2},  // two rows through the middle
        {20, 20, 5, 5},  // wholly outside
    };
    // The picture covers columns 4 to 13 and rows 6 to 13. With the first clip, drawing must start
    // at source column 9 - 4 = 5; a blit that cut the width but still began at column 0 would show
    // shifted colours.
    for (const Clip& clip : clips) {
        Canvas cut;
        cut.dc.setViewport(0, 0, clip.x, clip.y, clip.w, clip.h);
        image.blit(cut.dc, 4, 6);
        for (int y = 0; y < Canvas::kH; ++y)
            for (int x = 0; x < Canvas::kW; ++x) {
                const bool inClip = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
                ASSERT_EQ(cut.at(x, y), inClip ? whole.at(x, y) : kBackground)
                    << "clip at " << clip.x << "," << clip.y << " pixel " << x << "," << y;
            }
    }
}

TEST(Image, BlitRotatedFootprintsAndSourcePixels) {
    const int w = 16, h = 8;
    const Image image = numberedPicture(w, h);
    const int x0 = 5, y0 = 3;
    for (int r = 0; r < 4; ++r) {
        Canvas c;
        image.blitRotated(c.dc, x0, y0, r + 8);  // only the low two bits count
        // Odd turns swap the sides: the 16 x 8 picture fills 8 columns and 16 rows. Unequal sides
        // make a mix-up of width and height show.
        const int fw = (r & 1) ? h : w;
        const int fh = (r & 1) ? w : h;
        for (int y = 0; y < Canvas::kH; ++y)
            for (int x = 0; x < Canvas::kW; ++x) {
                const int dx = x - x0, dy = y - y0;
                if (dx < 0 || dy < 0 || dx >= fw || dy >= fh) {
                    ASSERT_EQ(c.at(x, y), kBackground) << "r " << r << " at " << x << "," << y;
                    continue;
                }
                // Maps a canvas offset back to its source pixel. The top left corner shows source
                // (0, 0) for r = 0, (15, 0) for r = 1, (15, 7) for r = 2 and (0, 7) for r = 3.
                int u = dx, v = dy;
                if (r == 1) u = w - 1 - dy, v = dx;
                if (r == 2) u = w - 1 - dx, v = h - 1 - dy;
                if (r == 3) u = dy, v = h - 1 - dx;
                ASSERT_EQ(c.at(x, y), blended(*image.pixel(u, v))) << "r " << r << " at " << x << "," << y;
            }
    }
}

TEST(Image, QuarterTurnAnticlockwisePointsARightArrowUp) {
    // A 3 x 1 "arrow" whose head (the opaque pixel) is on the right.
    Image arrow;
    arrow.resize(3, 1);
    arrow.data()[0] = argb(0, 0, 0, 0);
    arrow.data()[1] = argb(0, 0, 0, 0);
    arrow.data()[2] = argb(255, 255, 255, 255);
    Canvas c;
    arrow.blitRotated(c.dc, 0, 0, 1);
    EXPECT_EQ(c.at(0, 0), blended(argb(255, 255, 255, 255)));  // head on top
    // The clear tail leaves the colour alone but still sets the fourth byte, so that byte is
    // masked off before comparing.
    EXPECT_EQ(c.at(0, 2) & 0x00FFFFFFu, kBackground);
}

TEST(Image, BlitRotatedClippedLeftOrTopMatchesUnclipped) {
    const Image image = numberedPicture(16, 8);
    for (int r = 0; r < 4; ++r) {
        Canvas whole;
        image.blitRotated(whole.dc, 6, 4, r);
        Canvas cut;
        // Three columns and three rows are cut, and the clip reaches the canvas's far edges. For r
        // = 1 the first visible pixel has offset (3, 3), which is source column 15 - 3 = 12 and
        // row 3.
        cut.dc.setViewport(0, 0, 9, 7, 31, 29);  // cuts into the footprint's left and top
        image.blitRotated(cut.dc, 6, 4, r);
        for (int y = 0; y < Canvas::kH; ++y)
            for (int x = 0; x < Canvas::kW; ++x) {
                const bool inClip = x >= 9 && y >= 7;
                ASSERT_EQ(cut.at(x, y), inClip ? whole.at(x, y) : kBackground) << "r " << r << " at " << x << "," << y;
            }
    }
}

TEST(Image, BlitsFarOffTheClipDrawNothing) {
    const Image image = numberedPicture(4, 4);
    Canvas c;
    // Positions near the ends of the 32-bit range: 2147483000 plus the size 4 still fits, but
    // little more would. The last call ends at -7, just off the canvas.
    image.blit(c.dc, -2000000000, 5);
    image.blit(c.dc, 2147483000, 5);
    image.blitRotated(c.dc, 5, 2147483000, 1);
    image.blitRotated(c.dc, -10, -10, 3);
    for (std::uint32_t p : c.pixels) ASSERT_EQ(p, kBackground);
}

TEST(Image, RemoveMatteWithWhite) {
    Image image;
    image.resize(6, 1);
    image.data()[0] = argb(255, 100, 0, 255);  // opaque: unchanged
    image.data()[1] = argb(3, 128, 128, 128);  // too faint to recover: untouched
    image.data()[2] = argb(0, 9, 8, 7);
    image.data()[3] = argb(128, 128, 128, 128);  // half transparent grey -> near black
    image.data()[4] = argb(4, 254, 255, 250);    // the faintest recovered pixel, clamped
    image.data()[5] = argb(128, 200, 255, 192);
    // Alpha is kept and each colour c becomes 255 + (c - 255) * 256 / alpha, limited to at least
    // 0. For the grey at index 3 that is 255 - 127 * 256 / 128 = 1. Recovery starts at alpha 4; at
    // 3 and below the words stay as they are.
    image.removeMatte(Colour(255, 255, 255, 255));
    EXPECT_EQ(image.data()[0], argb(255, 100, 0, 255));
    EXPECT_EQ(image.data()[1], argb(3, 128, 128, 128));
    EXPECT_EQ(image.data()[2], argb(0, 9, 8, 7));
    EXPECT_EQ(image.data()[3], argb(128, 1, 1, 1));
    // 255 + (-1 * 256) / 4 = 191; 255 + (-5 * 256) / 4 = -65 -> 0
    EXPECT_EQ(image.data()[4], argb(4, 191, 255, 0));
    // 255 + (-55 * 256) / 128 = 145; 255 + (-63 * 256) / 128 = 129
    EXPECT_EQ(image.data()[5], argb(128, 145, 255, 129));
}

TEST(Sprite, DrawsItsPictureTurnedOrNothing) {
    const Image image = numberedPicture(6, 3);
    Canvas none;
    Sprite empty;
    empty.setPosition(2, 2);
    empty.draw(none.dc);
    for (std::uint32_t p : none.pixels) ASSERT_EQ(p, kBackground);

    // Turns count modulo four, also below zero: 4 acts as 0, while 7 and -1 both act as 3.
    for (int turns : {0, 1, 2, 3, 4, 7, -1}) {
        Canvas viaSprite, direct;
        Sprite sprite;
        sprite.setImage(&image);
        sprite.setPosition(3, 4);
        sprite.setQuarterTurns(turns);
        sprite.draw(viaSprite.dc);
        image.blitRotated(direct.dc, 3, 4, turns & 3);
        EXPECT_EQ(viaSprite.pixels, direct.pixels) << "turns " << turns;
    }
}

TEST(GreyImage, ResizeSwapAndCopy) {
    GreyImage a;
    a.resize(3, 2);
    for (std::uint8_t v : std::vector<std::uint8_t>(a.data(), a.data() + 6)) EXPECT_EQ(v, 0);
    *a.pixel(2, 1) = 9;
    EXPECT_EQ(a.data()[5], 9);

    GreyImage b;
    b.resize(1, 1);
    *b.pixel(0, 0) = 4;
    // Size and pixels change places together, so b now holds the 3 x 2 picture with the 9.
    a.swap(b);
    EXPECT_EQ(a.width(), 1);
    EXPECT_EQ(*a.pixel(0, 0), 4);
    EXPECT_EQ(b.width(), 3);
    EXPECT_EQ(b.height(), 2);
    EXPECT_EQ(*b.pixel(2, 1), 9);

    GreyImage c;
    // The copy has pixels of its own: changing b afterwards must leave the 9 in c.
    c = b;
    *b.pixel(2, 1) = 1;
    EXPECT_EQ(c.width(), 3);
    EXPECT_EQ(*c.pixel(2, 1), 9);
}

}  // namespace
}  // namespace overseer
