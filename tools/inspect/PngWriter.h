#pragma once

#include <cstdint>
#include <string>

namespace overseer {

// Writes a frame buffer (32-bit pixels, bytes blue, green, red, fourth byte;
// rows top first) as an 8-bit RGB PNG, encoded as the live view encodes its
// pictures. The fourth byte is not written: the screen does not show it
// either. Returns false when the file cannot be written.
bool writePngRgb(const std::string& path, const std::uint32_t* pixels, int width, int height);

}  // namespace overseer
