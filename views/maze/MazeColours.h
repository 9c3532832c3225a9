#pragma once

#include <cstdint>

#include "draw/Colour.h"

namespace overseer {

// Colours are written red, green, blue, alpha in this view, and stored in
// the pixel order blue, green, red, alpha.
inline Colour rgba(int red, int green, int blue, int alpha) {
    return Colour(static_cast<std::uint8_t>(red),
                  static_cast<std::uint8_t>(green),
                  static_cast<std::uint8_t>(blue),
                  static_cast<std::uint8_t>(alpha));
}

}  // namespace overseer
