#pragma once

#include <cstdint>

namespace overseer {

class GreyImage;
class Image;

// Both loaders read a PNG file through libpng and return 0 on success, -1 on
// any failure (missing file, not a PNG, a pixel layout the loader cannot take,
// a damaged file). A failure before the pixels are read leaves the target as
// it was; one raised while reading them may leave it resized and partly filled.
//
// A header may claim any size up to a million pixels a side whatever the file
// holds, so pictures of more than kMaxPicturePixels pixels are refused before
// any memory is taken for them.
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 24;  // 4096 x 4096

// Colour loader: pixels blue, green, red, alpha; files without alpha get 255.
// Takes RGB, RGB with alpha, grey with alpha, and palette or grey files that
// carry a transparency chunk.
std::int32_t loadPngImage(Image& target, const char* fileName);

// Grey loader: one byte per pixel. Grey files as they are (low depths widened
// to 8 bits), colour files turned grey by libpng's default weights, alpha
// dropped; an 8-bit palette file yields its indices.
std::int32_t loadPngGrey(GreyImage& target, const char* fileName);

}  // namespace overseer
