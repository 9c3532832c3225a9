/*
 * Turns a rectangle of a 32-bit frame buffer into a PNG in memory: libpng is fed one converted RGB
 * row at a time and writes through a callback that appends to a string.
 */
#include "serve/PngEncoder.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace overseer {

namespace {

// libpng may call this many times per picture; the io pointer is the output string set in
// encodePng.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

}  // namespace

// The rectangle must lie inside the buffer, as nothing here checks it; a width or height of zero
// or less gives an empty string.
std::string encodePng(const uint32_t* pixels, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height) {
    std::string out;
    if (width <= 0 || height <= 0) {
        return out;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // Declared before the jump point so that a longjmp leaves it intact.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    // libpng reports an error by jumping back here, so the partial output is dropped and the
    // structs are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_compression_level(png, 3);
    png_set_IHDR(png,
                 info,
                 static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height),
                 8,
                 PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t r = 0; r < height; ++r) {
        // With stride 1024, x 16 and y 2, the first row starts at pixel 2 * 1024 + 16 = 2064.
        const uint32_t* source = pixels + static_cast<std::size_t>(y + r) * static_cast<std::size_t>(stride) + x;
        for (int32_t c = 0; c < width; ++c) {
            const uint32_t p = source[c];
            // Pixel 0x00FF8000 becomes 255, 128, 0; the top byte is dropped.
            row[3 * c] = static_cast<png_byte>((p >> 16) & 0xFF);
            row[3 * c + 1] = static_cast<png_byte>((p >> 8) & 0xFF);
            row[3 * c + 2] = static_cast<png_byte>(p & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace overseer
