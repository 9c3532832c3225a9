#pragma once

#include <cstdint>
#include <vector>

namespace overseer::assets {

// The program's own icon, for the desktop's menus and task bar: a small
// corner of the map in a rounded dark tile, a green route winding through it
// from the party to a framed target cell. Bytes red, green, blue, alpha, not
// premultiplied; the tile's corners are transparent.
struct AppIconPicture {
    int size = 0;
    std::vector<std::uint8_t> rgba;
};

// The icon drawn for a square of size x size pixels.
AppIconPicture makeAppIcon(int size);

}  // namespace overseer::assets
