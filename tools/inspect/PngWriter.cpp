/*
 * Encodes the frame in memory first and opens the file only if that gave data, so an empty
 * encoding leaves an existing file untouched.
 */
#include "PngWriter.h"

#include <fstream>

#include "serve/PngEncoder.h"

namespace overseer {

bool writePngRgb(const std::string& path, const std::uint32_t* pixels, int width, int height) {
    const std::string png = encodePng(pixels, width, 0, 0, width, height);
    if (png.empty()) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    file.close();
    return static_cast<bool>(file);
}

}  // namespace overseer
