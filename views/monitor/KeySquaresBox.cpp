/*
 * Rebuilds all eight squares on every change of place, size, colours or value, so that drawing
 * only replays stored rectangles.
 */
#include "views/monitor/KeySquaresBox.h"

namespace overseer {

KeySquaresBox::KeySquaresBox() { layout(); }

void KeySquaresBox::setColours(const Colour& zero, const Colour& one) {
    colours_ = {zero, one};
    layout();
}

void KeySquaresBox::setRect(std::int32_t x, std::int32_t y, std::int32_t size) {
    x_ = x;
    y_ = y;
    size_ = size;
    layout();
}

void KeySquaresBox::setValue(std::int32_t value) {
    value_ = value;
    layout();
}

// Integer arithmetic, division toward zero.
void KeySquaresBox::layout() {
    const std::int32_t cell = size_ / 4;
    for (std::int32_t i = 0; i < 8; ++i) {
        const std::int32_t bit = (value_ >> i) & 1;
        // Multiplying before dividing limits the truncation: size 32 gives cell 8, side 6 or 2 and
        // inset 1 or 3.
        const std::int32_t side = (3 - 2 * bit) * cell / 4;
        const std::int32_t inset = (cell - side) / 2;
        FilledRect& square = squares_[static_cast<std::size_t>(i)];
        // The low two bits of i pick the column and the next one the row, so bit 5 lands in column
        // 1, row 1.
        square.setRect(x_ + (i & 3) * cell + inset, y_ + (i >> 2) * cell + inset, side, side);
        square.setColour(colours_[static_cast<std::size_t>(bit)]);
    }
}

void KeySquaresBox::draw(DrawingContextInterface& context) const {
    if (value_ < 0) return;
    for (const FilledRect& square : squares_) square.draw(context);
}

}  // namespace overseer
