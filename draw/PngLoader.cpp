#include "draw/PngLoader.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "draw/GreyImage.h"
#include "draw/Image.h"

namespace overseer {

namespace {

// The picture a load fills: a colour Image (4 bytes a pixel) or a GreyImage
// (1 byte a pixel). Exactly one of the two pointers is set.
struct Target {
    Image* colour;
    GreyImage* grey;
};

// Asks libpng for the pixel layout the target wants (step by step as the two
// loaders differ in it), with interlaced files delivered as whole rows.
void requestTransformations(png_structp png, png_infop info, const Target& target) {
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    if (target.colour != nullptr) {
        if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (hasTransparency) png_set_tRNS_to_alpha(png);
        if (bitDepth == 16) png_set_strip_16(png);
        png_set_bgr(png);
        if (colourType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    } else {
        if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (bitDepth == 16) png_set_strip_16(png);
        if ((colourType & PNG_COLOR_MASK_ALPHA) != 0) png_set_strip_alpha(png);
        if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA)
            png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

std::size_t bytesPerPixel(const Target& target) { return target.colour != nullptr ? 4 : 1; }

// Sizes the target; false when the memory cannot be had (libpng's frame must
// not see an exception pass through it, so the allocation failure is a result).
bool resizeTarget(const Target& target, std::int32_t width, std::int32_t height) noexcept {
    try {
        if (target.colour != nullptr)
            target.colour->resize(width, height);
        else
            target.grey->resize(width, height);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

png_bytep targetRow(const Target& target, std::int32_t y) {
    if (target.colour != nullptr) return reinterpret_cast<png_bytep>(target.colour->pixel(0, y));
    return target.grey->pixel(0, y);
}

// Steps 6 to 11 of a load: everything that runs under libpng's error return
// point. libpng leaves a fatal error by jumping back to the setjmp below, so
// this frame holds no object with a destructor, and the one variable that
// changes after the setjmp is volatile.
std::int32_t readPicture(png_structp png, png_infop info, std::FILE* file, const Target& target) {
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        std::free(rows);
        return -1;
    }

    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    // Text, colour profiles, palettes of suggestions: nothing here uses them,
    // and libpng takes the memory such a chunk claims before reading it (fifty
    // bytes claiming two gigabytes made it take two gigabytes). Passed over.
    static constexpr char kUnused[] = "iCCP\0iTXt\0pCAL\0sCAL\0sPLT\0tEXt\0zTXt\0eXIf";
    png_set_keep_unknown_chunks(
        png, PNG_HANDLE_CHUNK_NEVER, reinterpret_cast<png_const_bytep>(kUnused), static_cast<int>(sizeof kUnused / 5));
    png_read_info(png, info);
    requestTransformations(png, info, target);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // A PNG's sizes are at most 2^31 - 1, which libpng has already checked.
    if (rowBytes != bytesPerPixel(target) * width) return -1;
    if (std::uint64_t{width} * height > kMaxPicturePixels) return -1;

    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    if (!resizeTarget(target, w, h)) return -1;

    // Row addresses straight into the target: libpng decodes in place, the
    // file's first row into row 0.
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (rows == nullptr) return -1;
    for (std::int32_t y = 0; y < h; ++y) rows[y] = targetRow(target, y);
    png_read_image(png, rows);
    std::free(rows);
    rows = nullptr;
    return 0;
}

std::int32_t loadPng(const Target& target, const char* fileName) {
    if (fileName == nullptr) return -1;
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return -1;

    png_byte signature[8];
    if (std::fread(signature, sizeof signature, 1, file) != 1 || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::fclose(file);
        return -1;
    }

    // libpng's own error and warning handlers (messages to standard error);
    // it refuses to run if its version differs from the headers'.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        std::fclose(file);
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        return -1;
    }

    const std::int32_t status = readPicture(png, info, file, target);

    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return status;
}

}  // namespace

std::int32_t loadPngImage(Image& target, const char* fileName) { return loadPng(Target{&target, nullptr}, fileName); }

std::int32_t loadPngGrey(GreyImage& target, const char* fileName) {
    return loadPng(Target{nullptr, &target}, fileName);
}

}  // namespace overseer
