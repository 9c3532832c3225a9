#pragma once

#include <array>
#include <cstdint>

#include "draw/Image.h"

namespace overseer {

// The map icons: a grid of 16 x 16 cells, eight a row; icon k is the cell in
// column k mod 8 and row k div 8.
constexpr std::int32_t kIconSize = 16;
constexpr std::int32_t kIconsPerRow = 8;
constexpr std::int32_t kIconCount = 53;

using IconSet = std::array<Image, kIconCount>;

// Cuts icons 0 to 52 out of a loaded sheet whose matte has already been
// removed. A sheet too small to hold all 53 icons (under 128 x 112) is
// rejected: -1, and the icons are left as they were. 0 on success.
std::int32_t cutIconSheet(const Image& sheet, IconSet& icons);

}  // namespace overseer
