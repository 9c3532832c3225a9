// The row blend against the one-pixel blend it stands for: every source
// value, destination value and alpha in every colour channel, and rows of
// every length around the four-pixel step.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draw/Blend.h"

namespace overseer {
namespace {

TEST(BlendPixelRow, EqualsBlendPixelForEveryValue) {
    std::vector<std::uint32_t> dst(256), expected(256), src(256);
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t s = 0; s < 256; ++s) {
            for (std::uint32_t d = 0; d < 256; ++d) {
                // Each channel meets every destination value once per row
                // (the mappings are one to one); the fourth byte varies too.
                dst[d] = (((d * 3) & 0xFF) << 24) | (((d * 7) & 0xFF) << 16) | ((255 - d) << 8) | d;
                src[d] = (a << 24) | (((s * 13) & 0xFF) << 16) | ((255 - s) << 8) | s;
                expected[d] = dst[d];
                blendPixel(&expected[d], src[d]);
            }
            blendPixelRow(dst.data(), src.data(), 256);
            ASSERT_EQ(dst, expected) << "alpha " << a << " source " << s;
        }
    }
}

TEST(BlendPixelRow, RowsOfEveryLengthLeaveTheirNeighboursAlone) {
    for (std::int32_t n = 0; n <= 13; ++n) {
        std::vector<std::uint32_t> dst(16), src(16);
        for (std::uint32_t i = 0; i < 16; ++i) {
            dst[i] = 0x00102030u + i * 0x01030507u;
            src[i] = 0x80F0E0D0u - i * 0x07050301u;
        }
        std::vector<std::uint32_t> expected = dst;
        for (std::int32_t i = 0; i < n; ++i)
            blendPixel(&expected[static_cast<std::size_t>(i + 1)], src[static_cast<std::size_t>(i)]);
        blendPixelRow(dst.data() + 1, src.data(), n);
        EXPECT_EQ(dst, expected) << "length " << n;
    }
}

}  // namespace
}  // namespace overseer
