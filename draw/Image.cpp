/*
 * Draws 32-bit pictures into a clipped context, upright or turned, and restores colours that were
 * stored blended over a background. Both draw methods clip the footprint first and hand runs of
 * source pixels to blendPixelRow; the turned one collects them into a small buffer, since they may
 * not lie side by side in the source. removeMatte edits the pixels in place, so it belongs before
 * drawing, and a second call would shift the colours again.
 */
#include "draw/Image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "draw/Blend.h"
#include "draw/ClipSpan.h"
#include "draw/DrawingContextInterface.h"

namespace overseer {

namespace {

// Tests before the casts, so a negative size yields 0 and not a huge unsigned product.
std::size_t area(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

void Image::resize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    pixels_.resize(area(width, height));
}

void Image::blit(DrawingContextInterface& context, std::int32_t x, std::int32_t y) const {
    const std::int32_t left = context.clipLeft();
    const std::int32_t right = context.clipRight();
    const std::int32_t top = context.clipTop();
    const std::int32_t bottom = context.clipBottom();

    const ClipSpan cols = ClipSpan::of(x, width_, left, right);
    const ClipSpan rows = ClipSpan::of(y, height_, top, bottom);
    if (cols.empty() || rows.empty()) return;

    for (std::int32_t py = rows.from; py < rows.to; ++py) {
        std::uint32_t* dst = context.row(py) + cols.from;
        blendPixelRow(dst, pixel(cols.from - x, py - y), cols.to - cols.from);
    }
}

void Image::blitRotated(DrawingContextInterface& context, std::int32_t x, std::int32_t y,
                        std::int32_t quarterTurns) const {
    const std::int32_t left = context.clipLeft();
    const std::int32_t right = context.clipRight();
    const std::int32_t top = context.clipTop();
    const std::int32_t bottom = context.clipBottom();

    // The mask handles negative turns too: -1 becomes 3.
    const int r = quarterTurns & 3;
    const bool odd = (r & 1) != 0;
    const ClipSpan cols = ClipSpan::of(x, odd ? height_ : width_, left, right);
    const ClipSpan rows = ClipSpan::of(y, odd ? width_ : height_, top, bottom);
    if (cols.empty() || rows.empty()) return;

    // Sine and cosine of r quarter turns. The source pixel of footprint offset
    // (dx, dy) is u = uBase + c dx - s dy, v = vBase + s dx + c dy, so its index
    // moves by c + s W per step right and by c W - s per step down.
    static constexpr int kSine[5] = {0, 1, 0, -1, 0};
    // Cosine is the sine one quarter turn further on, hence the fifth table entry for r = 3.
    const std::int64_t s = kSine[r];
    const std::int64_t c = kSine[r + 1];
    const std::int64_t w = width_;
    const std::int64_t uBase = (r == 1 || r == 2) ? width_ - 1 : 0;
    const std::int64_t vBase = (r == 2 || r == 3) ? height_ - 1 : 0;
    // For a picture 3 wide and 2 high with r = 1, uBase is 2, stepRight 3 and stepDown -1: the
    // footprint's rows read source indices 2 5, then 1 4, then 0 3.
    const std::int64_t stepRight = c + s * w;
    const std::int64_t stepDown = c * w - s;

    // Offsets are measured from the unclipped corner (x, y).
    const std::int64_t dx0 = cols.from - static_cast<std::int64_t>(x);
    const std::int64_t dy0 = rows.from - static_cast<std::int64_t>(y);
    std::int64_t rowStart = uBase + vBase * w + dx0 * stepRight + dy0 * stepDown;

    // Each row's source pixels are gathered first, then blended as a row.
    constexpr std::int32_t kChunk = 64;
    std::uint32_t gathered[kChunk];
    const std::uint32_t* source = pixels_.data();
    for (std::int32_t py = rows.from; py < rows.to; ++py) {
        std::uint32_t* dst = context.row(py) + cols.from;
        std::int64_t index = rowStart;
        for (std::int32_t px = cols.from; px < cols.to; px += kChunk) {
            const std::int32_t n = std::min(kChunk, cols.to - px);
            for (std::int32_t k = 0; k < n; ++k) {
                gathered[k] = source[index];
                index += stepRight;
            }
            blendPixelRow(dst, gathered, n);
            dst += n;
        }
        rowStart += stepDown;
    }
}

void Image::removeMatte(const Colour& background) {
    const int matte[3] = {background.blue, background.green, background.red};
    for (std::uint32_t& word : pixels_) {
        auto* p = reinterpret_cast<std::uint8_t*>(&word);
        const int a = p[3];
        // Also keeps a zero alpha out of the division below.
        if (a < 4) continue;
        for (int i = 0; i < 3; ++i) {
            const int b = matte[i];
            // With background 255, alpha 128 and stored 155 this gives 255 + (-100 * 256) / 128 =
            // 55. The clamp matters even for opaque pixels, because 256 / 255 overshoots slightly:
            // stored 0 over background 255 gives -1.
            const int value = b + ((p[i] - b) * 256) / a;
            p[i] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
    }
}

}  // namespace overseer
