/*
 * Encodes the frame in memory before touching the disk.
 */
#include "PngWriter.h"

#include "draw/PngWriter.h"

namespace overseer {

bool writePngRgb(const std::string& path, const std::uint32_t* pixels, int width, int height) {
    const std::string png = encodePng(pixels, width, 0, 0, width, height);
    // An empty encoding returns false without calling writeFileBytes.
    return !png.empty() && writeFileBytes(path, png);
}

}  // namespace overseer
