/*
 * Each test describes a small picture in a PngFile, has writePng encode it into a temporary
 * directory of its own, loads it back with loadPngImage or loadPngGrey and compares the pixels
 * with values worked out by hand. The colour loader yields 32-bit pixels with blue in the lowest
 * byte, the grey loader one byte a pixel. Tests of refused files pass in small pictures with known
 * content and check that they come back unchanged. Damaged files are made by cutting or altering
 * the bytes of a good one, so they bypass the PNG writer.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "draw/GreyImage.h"
#include "draw/Image.h"
#include "draw/PngLoader.h"
#include "draw/PngWriter.h"

namespace overseer {
namespace {

namespace fs = std::filesystem;

// What a test picture file holds; rows are packed as the PNG standard packs
// them (bit depths below 8 several pixels a byte, 16 bits big-endian).
struct PngFile {
    int width = 0;
    int height = 0;
    // One of libpng's PNG_COLOR_TYPE values; writePng casts it to PngColourType, so the two sets
    // of numbers must agree.
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // One entry per picture row, top to bottom, without a filter byte. writePng joins them end to
    // end, so each must have exactly the length that width, colour type and depth imply.
    // Interlaced files take their rows in this plain order too.
    std::vector<std::vector<std::uint8_t>> rows{};
    std::vector<png_color> palette{};
    // May be shorter than the palette: entries past its end are opaque.
    std::vector<png_byte> paletteAlpha{};  // tRNS of a palette file
    bool greyTransparent = false;          // tRNS of a grey file
    // Counted in the file's own bit depth, so 1 in a 2-bit file means the grey that loads as 85.
    // Used only when greyTransparent is set.
    png_uint_16 transparentGrey = 0;
};

// Writes the picture with the program's PNG writer; false if it refused.
bool writePng(const fs::path& path, const PngFile& p) {
    PngLayout layout;
    layout.width = p.width;
    layout.height = p.height;
    layout.colourType = static_cast<PngColourType>(p.colourType);
    layout.bitDepth = p.bitDepth;
    layout.interlaced = p.interlaced;
    for (const png_color& c : p.palette) layout.palette.push_back(PngPaletteEntry{c.red, c.green, c.blue});
    layout.paletteAlpha = p.paletteAlpha;
    // The flag decides, not the value, because grey 0 is itself a valid transparent colour.
    if (p.greyTransparent) layout.colourKey = PngColourKey{.grey = p.transparentGrey};
    std::vector<std::uint8_t> rows;
    for (const auto& r : p.rows) rows.insert(rows.end(), r.begin(), r.end());
    return writePngFile(path.string(), layout, rows);
}

// Packs the channels with blue lowest and alpha highest: bgra(0, 0, 255, 255), opaque red, gives
// 0xFFFF0000. Nothing is masked, so each argument must lie in 0..255 or it spills into the next
// channel.
std::uint32_t bgra(int b, int g, int r, int a) {
    return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(a) << 24);
}

// Gives each test a fresh directory, removed with its files afterwards, and the helpers for
// writing files and checking untouched pictures.
class PngLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The random number keeps test runs going on at the same time apart; the test name tells
        // whose directory it is.
        dir_ =
            fs::temp_directory_path() / ("overseer-png-" + std::to_string(std::random_device{}()) + "-" + info->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const PngFile& p) {
        const fs::path path = dir_ / name;
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. When writing
        // fails the path is still returned and the test goes on to its load.
        EXPECT_TRUE(writePng(path, p)) << name;
        return path.string();
    }
    std::string writeBytes(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before a loader opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // A colour and a grey picture with recognisable content, to see that a
    // failed load leaves them alone.
    static Image sentinelImage() {
        // 2 x 1 here and 1 x 2 for the grey one: no file the tests expect to be refused has these
        // sizes, so even a resize alone would show.
        Image image;
        image.resize(2, 1);
        image.data()[0] = 0x11223344u;
        image.data()[1] = 0x55667788u;
        return image;
    }
    static GreyImage sentinelGrey() {
        GreyImage grey;
        grey.resize(1, 2);
        grey.data()[0] = 42;
        grey.data()[1] = 43;
        return grey;
    }
    // Each checks a picture that was passed to a loader which failed.
    static void expectSentinel(const Image& image) {
        // The size is asserted first because the pixel reads below rely on it. A failed ASSERT
        // leaves only this helper; the calling test carries on.
        ASSERT_EQ(image.width(), 2);
        ASSERT_EQ(image.height(), 1);
        EXPECT_EQ(image.data()[0], 0x11223344u);
        EXPECT_EQ(image.data()[1], 0x55667788u);
    }
    static void expectSentinel(const GreyImage& grey) {
        ASSERT_EQ(grey.width(), 1);
        ASSERT_EQ(grey.height(), 2);
        EXPECT_EQ(grey.data()[0], 42);
        EXPECT_EQ(grey.data()[1], 43);
    }
    static void expectSentinels(const Image& image, const GreyImage& grey) {
        expectSentinel(image);
        expectSentinel(grey);
    }

    fs::path dir_;
};

// Three pixels in a row, then a second row, of an RGB (or RGBA) file.
PngFile rgbFile(bool alpha) {
    // Without alpha the fourth value of each pixel is left out and the colours stay the same, so
    // one table serves both files. The third pixel is blue with alpha 0, which shows whether
    // colour survives under full transparency.
    PngFile p;
    p.width = 3;
    p.height = 2;
    p.colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    const std::uint8_t px[6][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 40}, {255, 255, 255, 255}, {0, 0, 0, 1}};
    for (int y = 0; y < 2; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 3; ++x)
            for (int i = 0; i < (alpha ? 4 : 3); ++i) row.push_back(px[y * 3 + x][i]);
        p.rows.push_back(row);
    }
    return p;
}

// RGB without alpha loads opaque; with alpha it keeps its alpha. Blue, green,
// red, alpha in memory.
TEST_F(PngLoaderTest, RgbLoadsBlueGreenRedWithItsAlphaOrOpaque) {
    // The file's pixels with their alpha; without it the same colours, opaque.
    const std::uint32_t withAlpha[6] = {bgra(0, 0, 255, 255),
                                        bgra(0, 255, 0, 128),
                                        bgra(255, 0, 0, 0),
                                        bgra(30, 20, 10, 40),
                                        bgra(255, 255, 255, 255),
                                        bgra(0, 0, 0, 1)};
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
        const std::string file = write(alpha ? "rgba.png" : "rgb.png", rgbFile(alpha));
        Image image;
        ASSERT_EQ(loadPngImage(image, file.c_str()), 0);
        ASSERT_EQ(image.width(), 3);
        ASSERT_EQ(image.height(), 2);
        for (int i = 0; i < 6; ++i) {
            // Or-ing in 255 sets the alpha byte whatever it held: 0x8000FF00, half-transparent
            // green, becomes 0xFF00FF00.
            const std::uint32_t want = alpha ? withAlpha[i] : (withAlpha[i] | bgra(0, 0, 0, 255));
            EXPECT_EQ(image.data()[i], want) << "pixel " << i;
        }
        // The comparison above is of whole integers; this one looks at the bytes as they lie in
        // memory. Pixel 0 is red, so they read 0, 0, 255, 255.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
        EXPECT_EQ(bytes[0], 0);    // blue first in memory
        EXPECT_EQ(bytes[2], 255);  // then green, red
        EXPECT_EQ(bytes[3], 255);
    }
}

// Alpha must be dropped, not multiplied in: green has alpha 128 and blue alpha 0, yet both give
// the same grey as in the file without alpha.
TEST_F(PngLoaderTest, GreyLoaderTurnsColourGreyAndDropsAlpha) {
    for (bool alpha : {false, true}) {
        const std::string file = write(alpha ? "rgba.png" : "rgb.png", rgbFile(alpha));
        GreyImage grey;
        ASSERT_EQ(loadPngGrey(grey, file.c_str()), 0);
        ASSERT_EQ(grey.width(), 3);
        ASSERT_EQ(grey.height(), 2);
        const std::uint8_t* g = grey.data();
        // libpng's default weights: green counts most, blue least.
        EXPECT_GT(g[1], g[0]);
        EXPECT_GT(g[0], g[2]);
        // 255 times the weights of about 0.213, 0.715 and 0.072 gives 54, 182 and 18; the
        // tolerance of 1 allows for rounding.
        EXPECT_NEAR(g[0], 54, 1);
        EXPECT_NEAR(g[1], 182, 1);
        EXPECT_NEAR(g[2], 18, 1);
        EXPECT_EQ(g[4], 255);
        EXPECT_EQ(g[5], 0);
    }
}

TEST_F(PngLoaderTest, GreyWithAlpha) {
    // The row holds pairs of grey and alpha: 200 with 100, then 7 with 255. In colour the grey is
    // repeated in all three channels.
    const PngFile p{.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY_ALPHA, .rows = {{200, 100, 7, 255}}};
    const std::string file = write("ga.png", p);

    Image image;
    ASSERT_EQ(loadPngImage(image, file.c_str()), 0);
    EXPECT_EQ(image.data()[0], bgra(200, 200, 200, 100));
    EXPECT_EQ(image.data()[1], bgra(7, 7, 7, 255));

    GreyImage grey;
    ASSERT_EQ(loadPngGrey(grey, file.c_str()), 0);
    EXPECT_EQ(grey.data()[0], 200);
    EXPECT_EQ(grey.data()[1], 7);
}

// Takes a depth of 4 or 8 only, as the rows are packed for no other. The pixels use the entries
// backwards, 3 to 0, so an index cannot be mistaken for a position.
PngFile paletteFile(int bitDepth, bool transparency) {
    PngFile p;
    p.width = 4;
    p.height = 1;
    p.colourType = PNG_COLOR_TYPE_PALETTE;
    p.bitDepth = bitDepth;
    p.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    if (transparency) p.paletteAlpha = {0, 128};  // entries 2 and 3 stay opaque
    if (bitDepth == 8)
        p.rows = {{3, 2, 1, 0}};
    else  // 4 bits: two pixels a byte, first in the high half
        p.rows = {{0x32, 0x10}};
    return p;
}

TEST_F(PngLoaderTest, PaletteNeedsATransparencyChunkForColour) {
    Image image = sentinelImage();
    const std::string plain = write("plain.png", paletteFile(8, false));
    EXPECT_EQ(loadPngImage(image, plain.c_str()), -1);  // three bytes a pixel: refused
    expectSentinel(image);

    // With the transparency chunk the palette expands to four bytes a pixel, which the colour
    // loader accepts. The first pixel is entry 3, red 9, green 8, blue 7, hence bgra(7, 8, 9,
    // 255); the last, entry 0, keeps its red under alpha 0.
    const std::string clear = write("clear.png", paletteFile(8, true));
    ASSERT_EQ(loadPngImage(image, clear.c_str()), 0);
    ASSERT_EQ(image.width(), 4);
    const std::vector<std::uint32_t> want = {
        bgra(7, 8, 9, 255), bgra(255, 0, 0, 255), bgra(0, 255, 0, 128), bgra(0, 0, 255, 0)};
    EXPECT_EQ(std::vector<std::uint32_t>(image.data(), image.data() + 4), want);
}

// The grey loader hands out the stored index, not the brightness of the entry's colour. The 4-bit
// file has the same pixels but is refused, with the target left alone.
TEST_F(PngLoaderTest, GreyLoaderYieldsPaletteIndicesOnlyAtEightBits) {
    GreyImage grey;
    const std::string eight = write("p8.png", paletteFile(8, false));
    ASSERT_EQ(loadPngGrey(grey, eight.c_str()), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(grey.data(), grey.data() + 4), (std::vector<std::uint8_t>{3, 2, 1, 0}));

    grey = sentinelGrey();
    const std::string four = write("p4.png", paletteFile(4, false));
    EXPECT_EQ(loadPngGrey(grey, four.c_str()), -1);
    expectSentinel(grey);
}

TEST_F(PngLoaderTest, GreyAtEveryBitDepth) {
    // Low depths are stretched to the full range: 2-bit values are multiplied by 85, so 0x1B,
    // which is 0, 1, 2, 3, gives 0, 85, 170, 255; 4-bit values by 17, so 5 gives 85. The one-bit
    // row uses only the upper half of its byte. At 16 bits, 0x00FF becoming 0 shows that the low
    // byte is cut off, not rounded.
    struct Case {
        int bitDepth;
        std::vector<std::uint8_t> row;       // packed, 4 pixels
        std::vector<std::uint8_t> expected;  // as 8-bit grey
    } cases[] = {
        {1, {0xA0}, {255, 0, 255, 0}},
        {2, {0x1B}, {0, 85, 170, 255}},
        {4, {0x0F, 0x58}, {0, 255, 85, 136}},
        {8, {0, 1, 128, 255}, {0, 1, 128, 255}},
        // 16 bits keep their high bytes.
        {16, {0x12, 0x34, 0xFF, 0xFF, 0x00, 0xFF, 0x80, 0x00}, {0x12, 0xFF, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        const PngFile p{
            .width = 4, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = c.bitDepth, .rows = {c.row}};
        const std::string file = write("g" + std::to_string(c.bitDepth) + ".png", p);
        GreyImage grey;
        ASSERT_EQ(loadPngGrey(grey, file.c_str()), 0) << c.bitDepth;
        ASSERT_EQ(grey.width(), 4);
        ASSERT_EQ(grey.height(), 1);
        EXPECT_EQ(std::vector<std::uint8_t>(grey.data(), grey.data() + 4), c.expected) << c.bitDepth;

        // Without a transparency chunk a grey file is three bytes a pixel in
        // colour, which the colour loader refuses.
        Image image = sentinelImage();
        EXPECT_EQ(loadPngImage(image, file.c_str()), -1) << c.bitDepth;
        expectSentinel(image);
    }
}

TEST_F(PngLoaderTest, GreyWithTransparencyLoadsInColour) {
    // The pixels are 0, 1, 2, 3 and the transparent grey is 1, so only the second pixel, 85 once
    // widened, gets alpha 0. The chunk also brings the fourth channel that the colour loader
    // requires.
    const PngFile p{.width = 4,
                    .height = 1,
                    .colourType = PNG_COLOR_TYPE_GRAY,
                    .bitDepth = 2,
                    .rows = {{0x1B}},
                    .greyTransparent = true,
                    .transparentGrey = 1};
    const std::string file = write("gt.png", p);

    Image image;
    ASSERT_EQ(loadPngImage(image, file.c_str()), 0);
    EXPECT_EQ(std::vector<std::uint32_t>(image.data(), image.data() + 4),
              (std::vector<std::uint32_t>{
                  bgra(0, 0, 0, 255), bgra(85, 85, 85, 0), bgra(170, 170, 170, 255), bgra(255, 255, 255, 255)}));
    GreyImage grey;
    ASSERT_EQ(loadPngGrey(grey, file.c_str()), 0);  // the chunk changes nothing in grey
    EXPECT_EQ(std::vector<std::uint8_t>(grey.data(), grey.data() + 4), (std::vector<std::uint8_t>{0, 85, 170, 255}));
}

TEST_F(PngLoaderTest, InterlacedLoadsLikeStraight) {
    PngFile p;
    // Neither side is a multiple of 8, the block size of PNG interlacing, so the passes end in
    // partial blocks. No channel value wraps at this size: the largest are 228, 230 and 120.
    p.width = 13;
    p.height = 11;
    p.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < p.height; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < p.width; ++x) {
            row.push_back(static_cast<std::uint8_t>(x * 19));
            row.push_back(static_cast<std::uint8_t>(y * 23));
            row.push_back(static_cast<std::uint8_t>(x * y));
            row.push_back(static_cast<std::uint8_t>(255 - x - y));
        }
        p.rows.push_back(row);
    }
    const std::string straight = write("straight.png", p);
    // Only the flag changes between the two writes, so both files hold the same rows.
    p.interlaced = true;
    const std::string interlaced = write("interlaced.png", p);

    Image a, b;
    ASSERT_EQ(loadPngImage(a, straight.c_str()), 0);
    ASSERT_EQ(loadPngImage(b, interlaced.c_str()), 0);
    ASSERT_EQ(b.width(), 13);
    ASSERT_EQ(b.height(), 11);
    EXPECT_EQ(std::vector<std::uint32_t>(a.data(), a.data() + 13 * 11),
              std::vector<std::uint32_t>(b.data(), b.data() + 13 * 11));
    // Also checked against a computed value, since two loads wrong in the same way would still be
    // equal. At x 12, y 10: red 12 * 19, green 10 * 23, blue 12 * 10.
    EXPECT_EQ(*b.pixel(12, 10), bgra(120, 230, 228, 255 - 22));
}

TEST_F(PngLoaderTest, SixteenBitColourLoadsAtEightBits) {
    PngFile p{.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 16};
    // Two bytes a channel, high byte first, in the order red, green, blue, alpha. Alpha is reduced
    // to its high byte like the colours.
    p.rows = {{0xFF,
               0xFF,
               0x80,
               0x00,
               0x00,
               0x00,
               0xFF,
               0xFF,  //
               0x12,
               0x00,
               0x34,
               0x00,
               0x56,
               0x00,
               0x00,
               0x00}};
    const std::string file = write("rgba16.png", p);
    Image image;
    ASSERT_EQ(loadPngImage(image, file.c_str()), 0);
    EXPECT_EQ(image.data()[0], bgra(0x00, 0x80, 0xFF, 0xFF));
    EXPECT_EQ(image.data()[1], bgra(0x56, 0x34, 0x12, 0x00));
}

TEST_F(PngLoaderTest, DamagedOrForeignFilesFail) {
    // A good file to cut short.
    PngFile p;
    p.width = 64;
    p.height = 64;
    p.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < 64; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 64 * 4; ++x) row.push_back(static_cast<std::uint8_t>(x * 7 + y * 13));
        p.rows.push_back(row);
    }
    std::string whole;
    {
        const std::string good = write("good.png", p);
        std::ifstream in(good, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Guards the cuts and the damage below: half the file must reach past the header, and size() -
    // 20 is unsigned and must not wrap.
    ASSERT_GT(whole.size(), 200u);

    struct Case {
        const char* name;
        std::string bytes;
        // False where the header is whole and only pixels are missing: the picture may by then be
        // resized and partly filled, so only the return value is checked.
        bool failsBeforeRows;
    } cases[] = {
        {"empty", "", true},
        {"short", std::string(whole, 0, 5), true},
        {"signature-only", std::string(whole, 0, 8), true},
        {"cut-in-header", std::string(whole, 0, 20), true},
        {"cut-in-pixels", std::string(whole, 0, whole.size() / 2), false},
        {"not-png", "GIF89a this is not a picture at all, not even close", true},
        {"text", "hello\n", true},
    };
    // Both pictures are made anew for each case, so an earlier failure cannot affect a later
    // check.
    for (const Case& c : cases) {
        const std::string file = writeBytes(c.name, c.bytes);
        Image image = sentinelImage();
        GreyImage grey = sentinelGrey();
        EXPECT_EQ(loadPngImage(image, file.c_str()), -1) << c.name;
        EXPECT_EQ(loadPngGrey(grey, file.c_str()), -1) << c.name;
        if (c.failsBeforeRows) expectSentinels(image, grey);
    }

    // Damage inside the compressed pixels: libpng raises an error on the way.
    std::string corrupt = whole;
    // Inverts every third byte. Starting at 60 leaves the signature and IHDR, the first 33 bytes,
    // intact, so the header still reads well; stopping 20 short spares the closing IEND chunk of
    // 12 bytes.
    for (std::size_t i = 60; i < corrupt.size() - 20; i += 3) corrupt[i] = static_cast<char>(~corrupt[i]);
    const std::string file = writeBytes("corrupt.png", corrupt);
    Image image;
    GreyImage grey;
    EXPECT_EQ(loadPngImage(image, file.c_str()), -1);
    EXPECT_EQ(loadPngGrey(grey, file.c_str()), -1);
}

TEST_F(PngLoaderTest, MissingFileFails) {
    Image image = sentinelImage();
    GreyImage grey = sentinelGrey();
    const std::string missing = (dir_ / "no-such-picture.png").string();
    EXPECT_EQ(loadPngImage(image, missing.c_str()), -1);
    EXPECT_EQ(loadPngGrey(grey, missing.c_str()), -1);
    // The same picture goes through both failing colour loads, so the one check at the end covers
    // them together.
    EXPECT_EQ(loadPngImage(image, dir_.string().c_str()), -1);  // a directory is no picture
    expectSentinels(image, grey);
}

}  // namespace
}  // namespace overseer
