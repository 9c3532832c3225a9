#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/Colour.h"

namespace overseer {

class DrawingContextInterface;

// The round anti-aliasing brush: a disc up to 3 pixels across, placed with
// 1/16-pixel precision. A stroke stamps the disc at closely spaced points into
// a 4 x 4 window that keeps each pixel's highest coverage so far; a pixel is
// blended into the picture only when the window moves off it (or at end), so
// the many overlapping stamps of a stroke blend each pixel once.
//
// Coverage masks are built once per quantised size q (1..48, the size in
// 1/16 pixel) and kept for the life of the process; brushes of the same size
// share one table.
class Bullet3x3 {
public:
    static constexpr int kMaskTableSize = 4096;  // 16 y phases x 16 x phases x 4 x 4

    Bullet3x3();
    virtual ~Bullet3x3() = default;

    // Picks the mask table for the diameter (in pixels), building it on first use.
    void setSize(float diameter);

    // Starts a stroke: the clip edges are read here, once for the whole stroke.
    void begin(DrawingContextInterface& context, const Colour& colour);

    // Puts the disc with the window's top-left at pixel (px, py) and sub-pixel
    // phases xPhase, yPhase (0..15). After the first stamp of a stroke each
    // stamp lies at most one pixel from the one before in each direction.
    void stamp(std::int32_t px, std::int32_t xPhase, std::int32_t py, std::int32_t yPhase);

    // Stamps the segment from (ax, ay) to (bx, by), integer coordinates at
    // pixel centres, without its end point (the start of the next segment).
    void stroke(float ax, float ay, float bx, float by);

    // Blends the whole window and lets go of the context.
    void end();

    // The current size's table: byte yPhase * 256 + xPhase * 16 + row * 4 + column.
    const std::uint8_t* masks() const { return masks_; }
    // Stamps since the last begin.
    std::int32_t stampCount() const { return stamps_; }

    // The quantised size a diameter selects.
    static std::int32_t quantise(float diameter);
    // How many sizes the process-wide cache holds.
    static std::size_t cachedSizes();

private:
    void flushColumn(int column);
    void flushRow(int row);

    Colour colour_;
    DrawingContextInterface* context_ = nullptr;
    std::int32_t windowX_ = 0;
    std::int32_t windowY_ = 0;
    std::uint8_t window_[16] = {};
    const std::uint8_t* masks_ = nullptr;

    // Clip edges of the current stroke.
    std::int32_t clipLeft_ = 0;
    std::int32_t clipRight_ = 0;
    std::int32_t clipTop_ = 0;
    std::int32_t clipBottom_ = 0;
    std::int32_t stamps_ = 0;
};

}  // namespace overseer
