#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace overseer {

// The program's one PNG writer: the browser view's pictures, the inspector's
// files, the asset generator's artwork, the fuzzers' seeds and the pictures
// the tests write all go through it, through libpng's write interface.

// Colour types as the PNG standard numbers them.
enum class PngColourType : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, RgbAlpha = 6 };

struct PngPaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The one transparent colour of a grey or RGB picture, in its samples' range.
struct PngColourKey {
    std::uint16_t grey = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
};

struct PngLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PngColourType colourType = PngColourType::Rgb;
    std::int32_t bitDepth = 8;
    bool interlaced = false;
    std::int32_t compressionLevel = -1;  // zlib's 0 to 9; -1 is libpng's default
    std::vector<PngPaletteEntry> palette{};
    std::vector<std::uint8_t> paletteAlpha{};  // transparency of the palette's first entries
    std::optional<PngColourKey> colourKey{};   // transparency of a grey or RGB picture
};

// Samples a pixel of the colour type has (a palette index is one).
std::size_t pngChannels(PngColourType type);

// Bytes of one row as the PNG standard packs it: samples below 8 bits several
// to a byte from the high bits, 16-bit samples big-endian. 0 for a layout
// with no size.
std::size_t pngRowBytes(const PngLayout& layout);

// The PNG file of `rows`: height rows of pngRowBytes bytes each, top first.
// Empty when the rows are not that size or libpng refuses the layout (a bit
// depth the colour type does not have, a palette picture without a palette).
std::string encodePng(const PngLayout& layout, std::span<const std::uint8_t> rows);

// A rectangle of a frame buffer (32-bit pixels, bytes blue, green, red,
// fourth byte; `stride` pixels a row) as an 8-bit RGB PNG. Fast compression:
// the pictures are flat colours. The fourth byte is not written: the screen
// does not show it either. Empty when the rectangle is empty or libpng fails.
std::string encodePng(const std::uint32_t* pixels, std::int32_t stride, std::int32_t x, std::int32_t y,
                      std::int32_t width, std::int32_t height);

// encodePng(layout, rows) written to a file; false when either step fails.
bool writePngFile(const std::string& path, const PngLayout& layout, std::span<const std::uint8_t> rows);

// The bytes written to a file as they are; false when it cannot be written.
bool writeFileBytes(const std::string& path, const std::string& bytes);

}  // namespace overseer
