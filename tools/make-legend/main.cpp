// make-legend: the picture of the map icons for the README. It reads
// icons.png and font.png the way the program does (matte removed, icons cut
// from the grid, text in the plain font and the outlined double font) and
// draws every icon three times enlarged beside its number and its meaning,
// then the control panel's texts on the panel's brown and on black.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Icons.h"
#include "Raster.h"
#include "draw/Colour.h"
#include "draw/DrawingContextClipper.h"
#include "draw/Font.h"
#include "draw/GreyImage.h"
#include "draw/IconSheet.h"
#include "draw/Image.h"
#include "draw/PngLoader.h"
#include "draw/TextLabel.h"

namespace {

using namespace overseer;

// Each icon pixel becomes a block of 3 by 3.
constexpr std::int32_t kZoom = 3;
constexpr std::int32_t kColumns = 4;
constexpr std::int32_t kColumnWidth = 236;
// The frame around an enlarged icon takes 2 of the 8 extra pixels, which leaves 6 between one
// frame and the next.
constexpr std::int32_t kRowHeight = kIconSize * kZoom + 8;
constexpr std::int32_t kTop = 40;
constexpr std::int32_t kMargin = 12;

// Writes without clipping, unlike the drawing context, so the rectangle must lie inside the
// buffer. The stride is the picture's width in pixels.
void fill(std::vector<std::uint32_t>& pixels, std::int32_t stride, std::int32_t x0, std::int32_t y0, std::int32_t w,
          std::int32_t h, std::uint32_t value) {
    for (std::int32_t y = y0; y < y0 + h; ++y) {
        for (std::int32_t x = x0; x < x0 + w; ++x) pixels[static_cast<std::size_t>(y) * stride + x] = value;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-legend ASSETS_FOLDER OUTPUT.png\n");
        return 2;
    }
    const std::string folder = argv[1];
    Image sheet;
    GreyImage strip;
    IconSet icons;
    if (loadPngImage(sheet, (folder + "/icons.png").c_str()) != 0 ||
        loadPngGrey(strip, (folder + "/font.png").c_str()) != 0) {
        std::fprintf(stderr, "make-legend: cannot load the pictures in %s\n", folder.c_str());
        return 1;
    }
    // Done on the whole sheet before it is cut, so that the icons come out without their white
    // matte.
    sheet.removeMatte(Colour(255, 255, 255, 255));
    if (cutIconSheet(sheet, icons) != 0) {
        std::fprintf(stderr, "make-legend: icons.png is too small\n");
        return 1;
    }
    Font plain;
    plain.assign(strip);
    Font twice;
    twice.assign(plain.sheet());
    twice.scale(2, 2);

    // Rounds up, so a last column that is not full still gets its place: 10 icons in 4 columns
    // give 13 / 4 = 3 rows.
    const std::int32_t rows = (kIconCount + kColumns - 1) / kColumns;
    const std::int32_t width = kMargin * 2 + kColumns * kColumnWidth;
    // The 44 holds the two sample strips: they start 4 below the grid, 20 apart and 16 high, so
    // they end at 40.
    const std::int32_t height = kTop + rows * kRowHeight + 44 + kMargin;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFF141418u);
    // Draws straight into the vector's memory, so pixels must not be resized while this context is
    // in use.
    DrawingContextClipper context(width, height, pixels.data());

    TextLabel title;
    title.setFont(&twice);
    title.setText("Map icons");
    title.setColour(Colour(255, 230, 0, 255));
    title.setPosition(kMargin, 8);
    title.draw(context);

    // Each icon is drawn at its true size over the map's black, then enlarged
    // by pixel replication.
    std::vector<std::uint32_t> cell(static_cast<std::size_t>(kIconSize) * kIconSize);
    for (std::int32_t k = 0; k < kIconCount; ++k) {
        // Icons run down a column before moving right. With 3 rows, icon 7 lands in column 2, row
        // 1, both counted from 0.
        const std::int32_t x0 = kMargin + (k / rows) * kColumnWidth;
        const std::int32_t y0 = kTop + (k % rows) * kRowHeight;
        // The cell is reused, so without this the previous icon would show through the transparent
        // parts of the next.
        std::fill(cell.begin(), cell.end(), 0xFF000000u);
        DrawingContextClipper small(kIconSize, kIconSize, cell.data());
        icons[static_cast<std::size_t>(k)].blit(small, 0, 0);
        const std::int32_t box = kIconSize * kZoom;
        // The square is 2 larger than the icon, which is copied in at an offset of 1; what stays
        // uncovered is a frame one pixel wide.
        fill(pixels, width, x0, y0, box + 2, box + 2, 0xFF50505Au);
        for (std::int32_t y = 0; y < box; ++y) {
            for (std::int32_t x = 0; x < box; ++x) {
                // Integer division repeats the source pixels: x of 6, 7 and 8 all read source
                // column 2.
                pixels[static_cast<std::size_t>(y0 + 1 + y) * width + x0 + 1 + x] =
                    cell[static_cast<std::size_t>(y / kZoom) * kIconSize + x / kZoom];
            }
        }
        TextLabel number;
        number.setFont(&plain);
        number.setColour(Colour(150, 150, 160, 255));
        number.setPosition(x0 + box + 8, y0 + 6);
        number.setText(std::to_string(k).c_str());
        number.draw(context);
        TextLabel role;
        role.setFont(&plain);
        role.setColour(Colour(255, 230, 0, 255));
        role.setPosition(x0 + box + 8, y0 + 22);
        role.setText(overseer::assets::iconRole(k));
        role.draw(context);
    }

    // The texts of the control panel in the panel's colours and on black.
    const std::int32_t samplesTop = kTop + rows * kRowHeight + 4;
    const char* const samples[] = {"Show full maze  Unveil all clipboards  Include clipboards  Full path",
                                   "Mission: 00001   Planet: 03   Score: 0000001234"};
    for (std::int32_t i = 0; i < 2; ++i) {
        const std::int32_t y = samplesTop + i * 20;
        // The brown strip starts at the margin and ends at width / 2, exactly where the black one
        // begins; that one ends a margin before the right edge.
        fill(pixels, width, kMargin, y, width / 2 - kMargin, 16, 0xFF5A3C1Eu);
        fill(pixels, width, width / 2, y, width / 2 - kMargin, 16, 0xFF000000u);
        // The same text is drawn once on each ground, 4 pixels in from its left end.
        for (std::int32_t half = 0; half < 2; ++half) {
            TextLabel text;
            text.setFont(&plain);
            text.setColour(Colour(255, 230, 0, 255));
            text.setPosition(half == 0 ? kMargin + 4 : width / 2 + 4, y + 2);
            text.setText(samples[i]);
            text.draw(context);
        }
    }

    std::vector<std::uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (std::uint32_t p : pixels) {
        // Pixels hold red in bits 16 to 23, green below it and blue lowest, while the writer takes
        // bytes in the order red, green, blue, alpha.
        rgba.push_back(static_cast<std::uint8_t>(p >> 16));
        rgba.push_back(static_cast<std::uint8_t>(p >> 8));
        rgba.push_back(static_cast<std::uint8_t>(p));
        // Alpha is fixed at opaque, whatever drawing left in the top byte.
        rgba.push_back(255);
    }
    if (overseer::assets::writePngRgba(argv[2], width, height, rgba) != 0) {
        std::fprintf(stderr, "make-legend: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
