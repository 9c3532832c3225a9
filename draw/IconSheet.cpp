/*
 * Checks that the sheet is large enough, then copies each grid cell into its own picture.
 */
#include "draw/IconSheet.h"

#include <algorithm>

namespace overseer {

std::int32_t cutIconSheet(const Image& sheet, IconSet& icons) {
    // Rounds up for the part-filled last row: (53 + 7) / 8 = 7.
    const std::int32_t rows = (kIconCount + kIconsPerRow - 1) / kIconsPerRow;
    if (sheet.width() < kIconsPerRow * kIconSize || sheet.height() < rows * kIconSize) return -1;
    for (std::int32_t k = 0; k < kIconCount; ++k) {
        Image& icon = icons[static_cast<std::size_t>(k)];
        icon.resize(kIconSize, kIconSize);
        // Icon 52 starts at x = 16 * 4 = 64, y = 16 * 6 = 96.
        const std::int32_t left = kIconSize * (k % kIconsPerRow);
        const std::int32_t top = kIconSize * (k / kIconsPerRow);
        for (std::int32_t i = 0; i < kIconSize; ++i) {
            const std::uint32_t* source = sheet.pixel(left, top + i);
            std::copy_n(source, kIconSize, icon.pixel(0, i));
        }
    }
    return 0;
}

}  // namespace overseer
