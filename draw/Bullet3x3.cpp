#include "draw/Bullet3x3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

#include "draw/Blend.h"
#include "draw/DrawingContextInterface.h"

namespace overseer {

namespace {

using MaskTable = std::array<std::uint8_t, Bullet3x3::kMaskTableSize>;

// bulletMasks: one table per quantised size, made on first use and kept until
// the process ends. Map nodes never move, so brushes keep plain pointers.
std::map<std::int32_t, MaskTable>& bulletMasks() {
    static std::map<std::int32_t, MaskTable> masks;
    return masks;
}

struct Span {
    int left = -1000;
    int right = -1000;
};

// The disc on a 64 x 64 grid of sub-pixels (4 x 4 pixels of 16 x 16), one
// span of covered columns per sub-pixel row, by a midpoint walk around the
// centre between sub-pixels 23 and 24, the middle of pixel (1, 1).
void buildDisc(std::int32_t q, Span (&rows)[64]) {
    constexpr int kCentreColumn = 24;
    constexpr int kCentreRow = 24;
    const int radius = std::min((q + 1) >> 1, 23);
    const auto clamp = [](int v) { return std::clamp(v, 0, 63); };
    const auto set = [&](int row, int left, int right) { rows[clamp(row)] = Span{clamp(left), clamp(right)}; };

    int x = radius;
    int y = 0;
    int d = radius >> 1;
    for (;;) {
        set(kCentreRow - y - 1, kCentreColumn - x - 1, kCentreColumn + x);
        set(kCentreRow + y, kCentreColumn - x - 1, kCentreColumn + x);
        set(kCentreRow - x - 1, kCentreColumn - y - 1, kCentreColumn + y);
        set(kCentreRow + x, kCentreColumn - y - 1, kCentreColumn + y);
        y += 1;
        d += y;
        if (d > radius) {
            x -= 1;
            d -= x;
            if (y > x) break;
        }
    }
}

// Coverage of the disc moved a sub-pixels right and b down, for each pixel of
// the 4 x 4 block: covered sub-pixels out of 256, lifted by the power 0.6 so
// that thin strokes keep their weight.
void buildTable(std::int32_t q, MaskTable& table) {
    Span rows[64];
    buildDisc(q, rows);
    for (int b = 0; b < 16; ++b)
        for (int a = 0; a < 16; ++a)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    int count = 0;
                    const int low = 16 * i - a;
                    const int high = low + 15;
                    for (int s = 16 * j - b; s <= 16 * j - b + 15; ++s) {
                        if (s < 0) continue;
                        const int overlap = std::min(rows[s].right, high) - std::max(rows[s].left, low) + 1;
                        if (overlap > 0) count += overlap;
                    }
                    const float fraction = static_cast<float>(count) / 256.0f;
                    const float lifted = std::pow(fraction, 0.6f);
                    const float value = 255.99f * lifted;
                    table[b * 256 + a * 16 + j * 4 + i] = static_cast<std::uint8_t>(value);
                }
}

// Float to 18.14 fixed point, truncating toward zero. Values beyond the
// integer range (or not a number) saturate instead of being undefined.
std::int64_t toFixed(float v) {
    const float scaled = v * 16384.0f;
    if (!(scaled == scaled)) return 0;
    constexpr float kLimit = 4.0e18f;
    if (scaled >= kLimit) return static_cast<std::int64_t>(kLimit);
    if (scaled <= -kLimit) return -static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(scaled);
}

}  // namespace

Bullet3x3::Bullet3x3() { setSize(1.0f); }

std::int32_t Bullet3x3::quantise(float diameter) {
    const float sixteenths = std::ceil(diameter * 16.0f);
    if (!(sixteenths >= 1.0f)) return 1;  // also catches a NaN
    if (sixteenths >= 48.0f) return 48;
    return static_cast<std::int32_t>(sixteenths);
}

std::size_t Bullet3x3::cachedSizes() { return bulletMasks().size(); }

void Bullet3x3::setSize(float diameter) {
    const std::int32_t q = quantise(diameter);
    auto& cache = bulletMasks();
    auto it = cache.find(q);
    if (it == cache.end()) {
        it = cache.emplace(q, MaskTable{}).first;
        buildTable(q, it->second);
    }
    masks_ = it->second.data();
}

void Bullet3x3::begin(DrawingContextInterface& context, const Colour& colour) {
    context_ = &context;
    colour_ = colour;
    clipLeft_ = context.clipLeft();
    clipRight_ = context.clipRight();
    clipTop_ = context.clipTop();
    clipBottom_ = context.clipBottom();
    windowX_ = 0;
    windowY_ = 0;
    std::memset(window_, 0, sizeof window_);
    stamps_ = 0;
}

void Bullet3x3::flushColumn(int column) {
    if (context_ == nullptr) return;
    const std::int64_t x = static_cast<std::int64_t>(windowX_) + column;
    if (x < clipLeft_ || x >= clipRight_) return;
    for (int r = 0; r < 4; ++r) {
        const std::int64_t y = static_cast<std::int64_t>(windowY_) + r;
        if (y < clipTop_ || y >= clipBottom_) continue;
        blendCoverage(context_->row(static_cast<std::int32_t>(y)) + x, colour_, window_[r * 4 + column]);
    }
}

void Bullet3x3::flushRow(int row) {
    if (context_ == nullptr) return;
    const std::int64_t y = static_cast<std::int64_t>(windowY_) + row;
    if (y < clipTop_ || y >= clipBottom_) return;
    std::uint32_t* line = context_->row(static_cast<std::int32_t>(y));
    for (int c = 0; c < 4; ++c) {
        const std::int64_t x = static_cast<std::int64_t>(windowX_) + c;
        if (x < clipLeft_ || x >= clipRight_) continue;
        blendCoverage(line + x, colour_, window_[row * 4 + c]);
    }
}

void Bullet3x3::stamp(std::int32_t px, std::int32_t xPhase, std::int32_t py, std::int32_t yPhase) {
    ++stamps_;
    // 1. Horizontal move: the column left behind is blended, the window slides.
    if (px > windowX_) {
        flushColumn(0);
        for (int r = 0; r < 4; ++r) {
            std::uint8_t* w = window_ + r * 4;
            w[0] = w[1];
            w[1] = w[2];
            w[2] = w[3];
            w[3] = 0;
        }
    } else if (px < windowX_) {
        flushColumn(3);
        for (int r = 0; r < 4; ++r) {
            std::uint8_t* w = window_ + r * 4;
            w[3] = w[2];
            w[2] = w[1];
            w[1] = w[0];
            w[0] = 0;
        }
    }
    windowX_ = px;

    // 2. Vertical move, the same by rows.
    if (py > windowY_) {
        flushRow(0);
        std::memmove(window_, window_ + 4, 12);
        std::memset(window_ + 12, 0, 4);
    } else if (py < windowY_) {
        flushRow(3);
        std::memmove(window_ + 4, window_, 12);
        std::memset(window_, 0, 4);
    }
    windowY_ = py;

    // 3. Keep each pixel's highest coverage.
    const std::uint8_t* mask = masks_ + (yPhase & 15) * 256 + (xPhase & 15) * 16;
    for (int i = 0; i < 16; ++i) window_[i] = std::max(window_[i], mask[i]);
}

void Bullet3x3::stroke(float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    const float dx2 = dx * dx;
    const float dy2 = dy * dy;
    const float length = std::sqrt(dx2 + dy2);
    const float twice = 2.0f * length;
    // Stamps less than half a pixel apart.
    // (A length beyond any screen, or not a number, is held to a finite count.)
    std::int32_t n = 1;
    if (twice >= 2.0e9f)
        n += 2000000000;
    else if (twice >= 1.0f)
        n += static_cast<std::int32_t>(twice);

    // 18.14 fixed point; the window's top-left sits one pixel up and left of
    // the point so that the disc's centre, on the window's pixel (1, 1) at
    // phase 0, falls on it.
    const float ax1 = ax - 1.0f;
    const float ay1 = ay - 1.0f;
    std::int64_t x = toFixed(ax1);
    std::int64_t y = toFixed(ay1);
    const float inverse = 1.0f / static_cast<float>(n);
    const float partX = inverse * dx;
    const float partY = inverse * dy;
    const std::int64_t stepX = toFixed(partX);
    const std::int64_t stepY = toFixed(partY);

    for (std::int32_t i = 0; i < n; ++i) {
        stamp(static_cast<std::int32_t>(x >> 14),
              static_cast<std::int32_t>((x >> 10) & 15),
              static_cast<std::int32_t>(y >> 14),
              static_cast<std::int32_t>((y >> 10) & 15));
        x += stepX;
        y += stepY;
    }
}

void Bullet3x3::end() {
    if (context_ == nullptr) return;
    for (int r = 0; r < 4; ++r) flushRow(r);
    context_ = nullptr;
}

}  // namespace overseer
