#pragma once

#include <cstdint>
#include <string>

#include "draw/Colour.h"

namespace overseer {

class DrawingContextInterface;
class Font;

// One line of text in one font and colour. Every byte of the text is one glyph
// (no line breaks, no kerning); a code without a glyph draws nothing and takes
// no room. The font is not owned and must outlive the label.
class TextLabel {
public:
    TextLabel() = default;

    void setFont(const Font* font) { font_ = font; }
    void setColour(const Colour& colour) { colour_ = colour; }
    void setPosition(std::int32_t x, std::int32_t y) {
        x_ = x;
        y_ = y;
    }
    // Copies a zero-terminated string; null means no text.
    void setText(const char* text) { text_ = text ? text : ""; }

    const std::string& text() const { return text_; }
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    const Colour& colour() const { return colour_; }

    // Sum of the glyph widths of the text; 0 without a font.
    std::int32_t width() const;
    // The font's glyph height; 0 without a font.
    std::int32_t height() const;

    void draw(DrawingContextInterface& context) const;

private:
    const Font* font_ = nullptr;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    Colour colour_{0, 0, 0, 255};
    std::string text_;
};

}  // namespace overseer
