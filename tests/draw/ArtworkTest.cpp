// The icon sheet cutting, and the two pictures shipped with the program: they
// must load, hold every icon and glyph the views use, and fit the fixed layout
// of the windows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "draw/Colour.h"
#include "draw/Font.h"
#include "draw/GreyImage.h"
#include "draw/IconSheet.h"
#include "draw/Image.h"
#include "draw/PngLoader.h"
#include "draw/TextLabel.h"

namespace overseer {
namespace {

Image numberedSheet(std::int32_t width, std::int32_t height) {
    Image sheet;
    sheet.resize(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) *sheet.pixel(x, y) = static_cast<std::uint32_t>(y << 16 | x);
    }
    return sheet;
}

TEST(IconSheet, CutsIconKFromItsGridCell) {
    const Image sheet = numberedSheet(130, 115);
    IconSet icons;
    ASSERT_EQ(cutIconSheet(sheet, icons), 0);
    for (int k : {0, 7, 8, 52}) {
        const Image& icon = icons[static_cast<std::size_t>(k)];
        ASSERT_EQ(icon.width(), 16);
        ASSERT_EQ(icon.height(), 16);
        for (std::int32_t i : {0, 15}) {
            for (std::int32_t j : {0, 9, 15}) {
                const std::uint32_t expected =
                    static_cast<std::uint32_t>((16 * (k / 8) + i) << 16 | (16 * (k % 8) + j));
                EXPECT_EQ(*icon.pixel(j, i), expected) << "icon " << k;
            }
        }
    }
}

TEST(IconSheet, RejectsSheetsTooSmallForAllIcons) {
    for (auto [w, h] : {std::pair{127, 112}, std::pair{128, 111}, std::pair{0, 0}, std::pair{16, 16}}) {
        IconSet icons;
        EXPECT_EQ(cutIconSheet(numberedSheet(w, h), icons), -1) << w << " x " << h;
        EXPECT_EQ(icons[0].width(), 0);
    }
    IconSet icons;
    EXPECT_EQ(cutIconSheet(numberedSheet(128, 112), icons), 0);
}

const std::string kAssets = std::string(OVERSEER_SOURCE_DIR) + "/assets/";

TEST(Artwork, IconSheetHoldsAllIconsWithOpaqueCellIcons) {
    Image sheet;
    ASSERT_EQ(loadPngImage(sheet, (kAssets + "icons.png").c_str()), 0);
    EXPECT_GE(sheet.width(), 128);
    EXPECT_GE(sheet.height(), 112);
    sheet.removeMatte(Colour(255, 255, 255, 255));
    IconSet icons;
    ASSERT_EQ(cutIconSheet(sheet, icons), 0);
    // The map is drawn without clearing it: the icons that are a cell's first
    // sprite (the cell codes) and the fog must cover their whole cell.
    const int covering[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 17, 18,
                            19, 20, 23, 26, 27, 28, 29, 30, 31, 32, 35, 37, 38, 50, 52};
    for (int k : covering) {
        const Image& icon = icons[static_cast<std::size_t>(k)];
        for (std::int32_t y = 0; y < 16; ++y) {
            for (std::int32_t x = 0; x < 16; ++x) {
                ASSERT_EQ(*icon.pixel(x, y) >> 24, 255u) << "icon " << k << " at " << x << "," << y;
            }
        }
    }
    // Every icon that marks something shows something.
    for (int k = 0; k < kIconCount; ++k) {
        bool visible = false;
        for (std::int32_t y = 0; y < 16 && !visible; ++y) {
            for (std::int32_t x = 0; x < 16 && !visible; ++x)
                visible = (*icons[static_cast<std::size_t>(k)].pixel(x, y) >> 24) > 128;
        }
        EXPECT_TRUE(visible) << "icon " << k;
    }
}

TEST(Artwork, FontCoversPrintableCodesAndFitsTheLayout) {
    GreyImage sheet;
    ASSERT_EQ(loadPngGrey(sheet, (kAssets + "font.png").c_str()), 0);
    Font font;
    font.assign(sheet);
    EXPECT_GT(font.glyphHeight(), 0);
    EXPECT_LE(font.glyphHeight(), 12);  // labels sit 12 pixels apart
    for (int code = 32; code <= 126; ++code) {
        EXPECT_GT(font.glyphWidth(static_cast<std::uint8_t>(code)), 0) << "code " << code;
    }
    TextLabel label;
    label.setFont(&font);
    // Check-box captions end before the next check box; the status line fits the strip.
    const std::pair<const char*, std::int32_t> limits[] = {
        {"Unveil all clipboards", 135},
        {"Include clipboards", 135},
        {"Mission: 00001   Planet: 03   Score: 0000001234", 370},
    };
    for (auto [text, limit] : limits) {
        label.setText(text);
        EXPECT_LE(label.width(), limit) << text;
    }
    // The derived fonts of the map build from it.
    Font twice;
    twice.assign(font.sheet());
    twice.scale(2, 2);
    EXPECT_EQ(twice.glyphWidth('A'), 2 * font.glyphWidth('A'));
    Font halo;
    halo.assign(twice.sheet());
    const std::array<std::int32_t, 9> ring = {255, 255, 255, 255, 0, 255, 255, 255, 255};
    halo.convolve(3, 3, ring);
    EXPECT_EQ(halo.glyphWidth('A'), twice.glyphWidth('A') + 2);
    EXPECT_EQ(halo.glyphHeight(), twice.glyphHeight() + 2);
}

}  // namespace
}  // namespace overseer
