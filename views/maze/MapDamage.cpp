/*
 * Folds one value into the digest of each map cell a pixel rectangle touches, so a change to
 * something spanning several cells alters all their digests.
 */
#include "views/maze/MapDamage.h"

#include <algorithm>

namespace overseer {

void MapDamage::mixRect(Prints& prints, int x, int y, int width, int height, std::uint64_t value) {
    if (width <= 0 || height <= 0) return;
    // In 64-bit arithmetic: a rectangle may come from anywhere.
    const std::int64_t right = static_cast<std::int64_t>(x) + width;
    const std::int64_t bottom = static_cast<std::int64_t>(y) + height;
    const std::int64_t c0 = std::max<std::int64_t>(x, 0) / kCellSize;
    const std::int64_t r0 = std::max<std::int64_t>(y, 0) / kCellSize;
    // The end column is exclusive and rounded up: x 10 and width 10 give right 20 and c1 35 / 16 =
    // 2, so columns 0 and 1 are mixed.
    const std::int64_t c1 = std::min<std::int64_t>((right + kCellSize - 1) / kCellSize, kColumns);
    const std::int64_t r1 = std::min<std::int64_t>((bottom + kCellSize - 1) / kCellSize, kRows);
    if (right <= 0 || bottom <= 0) return;
    for (std::int64_t r = r0; r < r1; ++r)
        for (std::int64_t c = c0; c < c1; ++c) {
            std::uint64_t& p = prints[static_cast<std::size_t>(r * kColumns + c)];
            p = mix(p, value);
        }
}

}  // namespace overseer
