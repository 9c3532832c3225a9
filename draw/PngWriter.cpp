/*
 * Encodes pixel rows as a PNG held in a string and writes such strings to disk. Both encodePng
 * overloads end in encodeRows, which pulls rows through a RowSource callback: packedRow points
 * straight into the caller's bytes, while frameRow converts frame buffer pixels into a scratch
 * row. libpng hands its output to appendBytes, which grows the result string. An empty string is
 * the sign of failure throughout, and writePngFile tests for it before touching the file.
 */
#include "draw/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <fstream>

namespace overseer {

namespace {

// libpng calls this many times per picture, each time with the next piece of the file; the io
// pointer is the string registered in encodeRows.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// A null flush callback would make libpng fall back to its own, which treats the io pointer as a
// FILE*; here that pointer is a string.
void noFlush(png_structp) {}

}  // namespace

std::size_t pngChannels(PngColourType type) {
    switch (type) {
        case PngColourType::Rgb:
            return 3;
        case PngColourType::GreyAlpha:
            return 2;
        case PngColourType::RgbAlpha:
            return 4;
        case PngColourType::Grey:
        case PngColourType::Palette:
            break;
    }
    // Grey and palette pixels are one sample each; a value outside the enumeration also ends here.
    return 1;
}

namespace {

// Where the rows come from: a row of pngRowBytes bytes for each y asked for,
// valid until the next call.
struct RowSource {
    const png_byte* (*row)(void* context, std::int32_t y);
    void* context;
};

// Everything that has a destructor is made before libpng's return point (the
// setjmp), so that a refusal unwinds nothing.
std::string encodeRows(const PngLayout& layout, RowSource source) {
    std::string out;
    if (layout.width <= 0 || layout.height <= 0) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Copes with either pointer being null, so one call serves both failures.
        png_destroy_write_struct(&png, &info);
        return {};
    }
    std::vector<png_color> palette;
    for (const PngPaletteEntry& entry : layout.palette)
        palette.push_back(png_color{entry.red, entry.green, entry.blue});
    png_color_16 key{};
    if (layout.colourKey) {
        key.gray = layout.colourKey->grey;
        key.red = layout.colourKey->red;
        key.green = layout.colourKey->green;
        key.blue = layout.colourKey->blue;
    }
    // A libpng error in any call below lands here. Neither png nor info is reassigned after this
    // point, so both are still valid to destroy, and whatever had reached out is dropped.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    if (layout.compressionLevel >= 0) png_set_compression_level(png, layout.compressionLevel);
    // The header goes in first because libpng judges the palette's length by the colour type and
    // bit depth set here.
    png_set_IHDR(png,
                 info,
                 static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height),
                 layout.bitDepth,
                 static_cast<int>(layout.colourType),
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!layout.paletteAlpha.empty()) {
        png_set_tRNS(png,
                     info,
                     const_cast<png_bytep>(layout.paletteAlpha.data()),
                     static_cast<int>(layout.paletteAlpha.size()),
                     nullptr);
    }
    if (layout.colourKey) png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    // An interlaced picture is written as libpng's png_write_image writes it:
    // every row once a pass, libpng picking the pass's pixels from it.
    const int passes = png_set_interlace_handling(png);
    // Interlacing gives 7 passes, otherwise 1. A 10-row interlaced picture thus asks for 70 rows,
    // so a source must be able to start again from row 0.
    for (int pass = 0; pass < passes; ++pass) {
        for (std::int32_t y = 0; y < layout.height; ++y) png_write_row(png, source.row(source.context, y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct PackedRows {
    const std::uint8_t* bytes;
    std::size_t rowBytes;
};

const png_byte* packedRow(void* context, std::int32_t y) {
    const auto* rows = static_cast<const PackedRows*>(context);
    return rows->bytes + static_cast<std::size_t>(y) * rows->rowBytes;
}

struct FrameRows {
    const std::uint32_t* pixels;
    std::int32_t stride;
    std::int32_t x;
    std::int32_t y;
    // Scratch for one converted row, overwritten by each call; its size, 3 bytes a pixel, also
    // tells frameRow the width.
    std::vector<png_byte> row;
};

// Row r counts from the rectangle's top. The rectangle must lie inside the frame buffer, as the
// address is computed without a check.
const png_byte* frameRow(void* context, std::int32_t r) {
    auto* frame = static_cast<FrameRows*>(context);
    const std::uint32_t* source =
        frame->pixels + static_cast<std::size_t>(frame->y + r) * static_cast<std::size_t>(frame->stride) + frame->x;
    const std::size_t width = frame->row.size() / 3;
    for (std::size_t c = 0; c < width; ++c) {
        // The word 0x00FF8040 becomes the bytes FF, 80, 40: red, green, blue.
        const std::uint32_t p = source[c];
        frame->row[3 * c] = static_cast<png_byte>((p >> 16) & 0xFF);
        frame->row[3 * c + 1] = static_cast<png_byte>((p >> 8) & 0xFF);
        frame->row[3 * c + 2] = static_cast<png_byte>(p & 0xFF);
    }
    return frame->row.data();
}

}  // namespace

std::size_t pngRowBytes(const PngLayout& layout) {
    if (layout.width <= 0 || layout.bitDepth <= 0) return 0;
    const std::size_t bits = static_cast<std::size_t>(layout.width) * pngChannels(layout.colourType) *
                             static_cast<std::size_t>(layout.bitDepth);
    // Rounds up to whole bytes: 10 grey pixels of 1 bit are 10 bits, (10 + 7) / 8 = 2 bytes.
    return (bits + 7) / 8;
}

std::string encodePng(const PngLayout& layout, std::span<const std::uint8_t> rows) {
    PackedRows packed{rows.data(), pngRowBytes(layout)};
    // The exact match keeps packedRow within the span. Interlaced layouts also take full-width
    // rows here, since libpng does the picking.
    if (layout.height <= 0 || packed.rowBytes == 0 ||
        rows.size() != packed.rowBytes * static_cast<std::size_t>(layout.height)) {
        return {};
    }
    return encodeRows(layout, RowSource{packedRow, &packed});
}

std::string encodePng(const std::uint32_t* pixels, std::int32_t stride, std::int32_t x, std::int32_t y,
                      std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return {};
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = PngColourType::Rgb;
    layout.bitDepth = 8;
    layout.compressionLevel = 3;
    FrameRows frame{pixels, stride, x, y, std::vector<png_byte>(static_cast<std::size_t>(width) * 3)};
    return encodeRows(layout, RowSource{frameRow, &frame});
}

bool writePngFile(const std::string& path, const PngLayout& layout, std::span<const std::uint8_t> rows) {
    // Encoding comes before the file is opened, so a refused layout leaves an existing file as it
    // was.
    const std::string png = encodePng(layout, rows);
    return !png.empty() && writeFileBytes(path, png);
}

bool writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a failure at that late stage still shows in the state
    // returned below; a failed open shows there too.
    file.close();
    return static_cast<bool>(file);
}

}  // namespace overseer
