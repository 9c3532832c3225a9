#pragma once

// Pictures of the program's windows, for comparing what the screen shows with
// what overseer-inspect draws for the same RAM: read and written through
// libpng, compared pixel by pixel.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/XSession.h"

namespace overseer::testing {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Picture&) const = default;
};

inline Picture readPng(const std::string& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        p.pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return p;
}

// Written for a look when something fails.
inline void writePng(const std::string& path, const Picture& p) {
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t v : p.pixels) {
        rgb.push_back(static_cast<std::uint8_t>(v >> 16));
        rgb.push_back(static_cast<std::uint8_t>(v >> 8));
        rgb.push_back(static_cast<std::uint8_t>(v));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

inline Picture screenshot(std::uint64_t window, int width, int height) {
    return Picture{width, height, xWindowImage(window, width, height)};
}

// Pixels that differ by more than tolerance levels in some channel (all of
// them when the sizes differ). Every repaint starts from black, so a window
// shows exactly what overseer-inspect paints once: the default is no
// tolerance at all.
inline int differences(const Picture& a, const Picture& b, int tolerance = 0) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return std::max(a.width * a.height, b.width * b.height);
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const int d =
                static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            if (std::abs(d) > tolerance) {
                ++n;
                break;
            }
        }
    }
    return n;
}

}  // namespace overseer::testing
