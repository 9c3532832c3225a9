/*
 * Encodes small pictures with the PNG writer and checks the result from three sides. One test goes
 * the whole way through a temporary file and the loader and compares pixels, one hands over
 * layouts that must give an empty string, and one checks the row size arithmetic alone, without
 * encoding.
 */
#include "draw/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "draw/Image.h"
#include "draw/PngLoader.h"

namespace overseer {
namespace {

namespace fs = std::filesystem;

// A rectangle inside a larger frame buffer comes out as exactly its pixels:
// the stride and the offsets pick the rows and columns, the fourth byte is
// dropped (the loader gives it back as opaque).
TEST(PngWriterTest, FrameRectangleHoldsItsPixelsOnly) {
    constexpr std::int32_t kStride = 6;
    std::vector<std::uint32_t> frame(kStride * 4);
    // The three low bytes are 3i, 5i and 7i; at the last index, 23, they reach 69, 115 and 161, so
    // nothing carries and the top byte stays 0x12.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = 0x12000000u | static_cast<std::uint32_t>(i * 0x030507);
    const std::string png = encodePng(frame.data(), kStride, 2, 1, 3, 2);
    ASSERT_FALSE(png.empty());

    const fs::path path = fs::temp_directory_path() / ("overseer-png-writer-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(writeFileBytes(path.string(), png));
    Image image;
    ASSERT_EQ(loadPngImage(image, path.string().c_str()), 0);
    // Removed before the size checks, because a failed ASSERT leaves the test at once.
    fs::remove(path);
    ASSERT_EQ(image.width(), 3);
    ASSERT_EQ(image.height(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The first pixel is frame index 1 * 6 + 2 = 8, stored as 0x12182838 and expected back
            // as 0xFF182838.
            const std::uint32_t expected = (frame[(1 + y) * kStride + 2 + x] & 0x00FFFFFFu) | 0xFF000000u;
            EXPECT_EQ(image.data()[y * 3 + x], expected) << x << "," << y;
        }
    }
}

// What the writer refuses gives no bytes at all, never a damaged file.
TEST(PngWriterTest, RefusedLayoutsGiveNothing) {
    struct Case {
        const char* what;
        PngLayout layout;
        std::size_t rowBytes;  // of the rows handed over, one row
    };
    // Apart from the first case, the byte count fits the layout (8 pixels of 3 bits are 3 bytes),
    // so only the named defect can cause the refusal.
    const Case cases[] = {
        {"rows one byte short", PngLayout{.width = 4, .height = 2, .colourType = PngColourType::Rgb}, 11},
        {"no pixels", PngLayout{.width = 0, .height = 2, .colourType = PngColourType::Grey}, 0},
        {"palette without entries", PngLayout{.width = 4, .height = 1, .colourType = PngColourType::Palette}, 4},
        {"16-bit palette",
         PngLayout{.width = 1, .height = 1, .colourType = PngColourType::Palette, .bitDepth = 16, .palette = {{}}},
         2},
        {"3-bit grey", PngLayout{.width = 8, .height = 1, .colourType = PngColourType::Grey, .bitDepth = 3}, 3},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> rows(c.rowBytes * static_cast<std::size_t>(c.layout.height), 0x11);
        EXPECT_TRUE(encodePng(c.layout, rows).empty()) << c.what;
    }
    EXPECT_TRUE(encodePng(nullptr, 4, 0, 0, 0, 3).empty());
}

TEST(PngWriterTest, RowsArePackedAsTheStandardPacksThem) {
    struct Case {
        PngColourType type;
        std::int32_t bitDepth;
        std::int32_t width;
        std::size_t rowBytes;
    };
    // Bits round up to whole bytes: 17 one-bit pixels take 3. The row's filter byte is not
    // counted, as 2 * 3 * 16 bits give exactly 12.
    const Case cases[] = {
        {PngColourType::Grey, 1, 17, 3},
        {PngColourType::Palette, 4, 5, 3},
        {PngColourType::GreyAlpha, 8, 3, 6},
        {PngColourType::Rgb, 16, 2, 12},
        {PngColourType::RgbAlpha, 8, 3, 12},
    };
    for (const Case& c : cases) {
        const PngLayout layout{.width = c.width, .height = 1, .colourType = c.type, .bitDepth = c.bitDepth};
        EXPECT_EQ(pngRowBytes(layout), c.rowBytes) << static_cast<int>(c.type) << "/" << c.bitDepth;
    }
}

}  // namespace
}  // namespace overseer
