#pragma once

#include <cstdint>
#include <string>

namespace overseer {

// A rectangle of a frame buffer (32-bit pixels, bytes blue, green, red,
// fourth byte; `stride` pixels a row) as the bytes of an 8-bit RGB PNG, as
// overseer-inspect writes its pictures. Fast compression: the pictures are
// flat colours. Empty when libpng fails.
std::string encodePng(const uint32_t* pixels, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace overseer
