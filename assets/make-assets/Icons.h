#pragma once

#include <cstdint>
#include <vector>

namespace overseer::assets {

constexpr int kIconCount = 53;

// The icon grid of icons.png: 8 icons a row, bytes red, green, blue, alpha with
// the colours stored blended over white.
struct IconSheetPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

IconSheetPicture makeIconSheet();

// What icon k stands for on the map, in a few words.
const char* iconRole(int k);

}  // namespace overseer::assets
