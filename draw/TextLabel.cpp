/*
 * Measures and draws a line of text by walking its bytes and adding up the font's glyph widths.
 */
#include "draw/TextLabel.h"

#include "draw/Font.h"

namespace overseer {

std::int32_t TextLabel::width() const {
    if (!font_) return 0;
    std::int32_t sum = 0;
    // The cast keeps bytes from 128 up positive where char is signed: 0xE9 asks for glyph 233, not
    // -23.
    for (char c : text_) sum += font_->glyphWidth(static_cast<std::uint8_t>(c));
    return sum;
}

std::int32_t TextLabel::height() const { return font_ ? font_->glyphHeight() : 0; }

void TextLabel::draw(DrawingContextInterface& context) const {
    if (!font_) return;
    std::int32_t pen = x_;
    for (char c : text_) {
        const auto code = static_cast<std::uint8_t>(c);
        font_->drawGlyph(context, code, pen, y_, colour_);
        pen += font_->glyphWidth(code);
    }
}

}  // namespace overseer
