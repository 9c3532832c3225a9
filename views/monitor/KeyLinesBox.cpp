/*
 * Keeps geometry and style apart: moving the box recomputes only the stroke ends, while a new
 * value or colour pair changes only stroke colour and width. Drawing then replays the stored
 * strokes, unless the value is negative.
 */
#include "views/monitor/KeyLinesBox.h"

namespace overseer {

namespace {

// Lattice point of each stroke: column u in the high four bits, row v in the
// low four. Strokes 0..7 are horizontal, 8..15 vertical.
constexpr std::uint8_t kLattice[16] = {0, 32, 1, 2, 34, 35, 4, 36, 0, 32, 48, 64, 2, 18, 34, 66};

}  // namespace

// Geometry alone is enough here, because the initial value of -1 keeps draw from showing strokes
// before setValue has styled them.
KeyLinesBox::KeyLinesBox() { layout(); }

void KeyLinesBox::setColours(const Colour& zero, const Colour& one) {
    colours_ = {zero, one};
    applyValue();
}

void KeyLinesBox::setRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    layout();
}

void KeyLinesBox::setValue(std::int32_t value) {
    value_ = value;
    applyValue();
}

void KeyLinesBox::layout() {
    // Four lattice units of 3/16 plus a 1/8 margin at either side fill the box: width 16 gives cw
    // 3 and ox 2.
    const float cw = static_cast<float>(width_) * 0.1875f;
    const float ch = static_cast<float>(height_) * 0.1875f;
    const float ox = static_cast<float>(x_) + static_cast<float>(width_) * 0.125f;
    const float oy = static_cast<float>(y_) + static_cast<float>(height_) * 0.125f;
    const float lx = 2.0f * cw - 1.0f;
    const float ly = 2.0f * ch - 1.0f;
    for (std::size_t i = 0; i < 16; ++i) {
        const float u = static_cast<float>(kLattice[i] >> 4);
        const float v = static_cast<float>(kLattice[i] & 15);
        Ends& e = ends_[i];
        if (i < 8) {
            // The start sits 1 past its lattice point and lx is 1 short of two units, so stroke 0
            // runs from 3 to 8 at width 16 and x 0.
            e.x0 = ox + u * cw + 1.0f;
            e.y0 = oy + v * ch;
            e.x1 = e.x0 + lx;
            e.y1 = e.y0;
        } else {
            e.x0 = ox + u * cw;
            e.y0 = oy + v * ch + 1.0f;
            e.x1 = e.x0;
            e.y1 = e.y0 + ly;
        }
        strokes_[i].setEnds(e.x0, e.y0, e.x1, e.y1);
    }
}

void KeyLinesBox::applyValue() {
    for (std::size_t i = 0; i < 16; ++i) {
        const std::int32_t bit = (value_ >> i) & 1;
        strokes_[i].setColour(colours_[static_cast<std::size_t>(bit)]);
        strokes_[i].setWidth(static_cast<float>(2 * bit + 1));
    }
}

void KeyLinesBox::draw(DrawingContextInterface& context) {
    if (value_ < 0) return;
    for (SmoothLine& line : strokes_) line.draw(context);
}

}  // namespace overseer
