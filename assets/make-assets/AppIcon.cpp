#include "AppIcon.h"

#include <utility>
#include <vector>

#include "Raster.h"

namespace overseer::assets {

namespace {

// The icon is laid out on a grid of 16 x 16 units, whatever its size in
// pixels; the map inside it has 6 x 6 cells of 2 units from unit 2 to 14.
constexpr float kUnits = 16.0f;
constexpr int kCells = 6;
constexpr float kMapOrigin = 2.0f;
constexpr float kCellUnits = 2.0f;

// '#' is wall, '.' floor, row by row from the top.
constexpr const char* kMaze[kCells] = {
    // clang-format off
    "##...#",
    "##.#.#",
    "...#..",
    ".####.",
    "..#...",
    ".##.##",
    // clang-format on
};

// The route, cell by cell at its corners: from the party (bottom left) up,
// right, up, right, down and back left to the target.
const std::vector<std::pair<int, int>> kRoute = {
    {0, 5}, {0, 2}, {2, 2}, {2, 0}, {4, 0}, {4, 2}, {5, 2}, {5, 4}, {3, 4}};

}  // namespace

AppIconPicture makeAppIcon(int size) {
    const float unit = static_cast<float>(size) / kUnits;
    auto at = [unit](float units) { return units * unit; };
    auto cellCentre = [&](int cell) { return at(kMapOrigin + kCellUnits * static_cast<float>(cell) + 1.0f); };

    Canvas canvas(size, size);
    // 1. The tile: a square with rounded corners.
    const float r = 2.5f;
    Shape tile = unite(rect(at(0.5f + r), at(0.5f), at(15.5f - r), at(15.5f)),
                       rect(at(0.5f), at(0.5f + r), at(15.5f), at(15.5f - r)));
    for (float cx : {0.5f + r, 15.5f - r}) {
        for (float cy : {0.5f + r, 15.5f - r}) {
            tile = unite(tile, circle(at(cx), at(cy), at(r)));
        }
    }
    canvas.fill(tile, Rgb{28, 34, 50});
    // 2. The walls, each cell a block with a thin gap around it.
    const float gap = 0.15f;
    for (int y = 0; y < kCells; ++y) {
        for (int x = 0; x < kCells; ++x) {
            if (kMaze[y][x] != '#') continue;
            const float x0 = kMapOrigin + kCellUnits * static_cast<float>(x);
            const float y0 = kMapOrigin + kCellUnits * static_cast<float>(y);
            canvas.fill(rect(at(x0 + gap), at(y0 + gap), at(x0 + kCellUnits - gap), at(y0 + kCellUnits - gap)),
                        Rgb{96, 108, 140});
        }
    }
    // 3. The target cell's white frame.
    const std::pair<int, int> target = kRoute.back();
    const float tx = kMapOrigin + kCellUnits * static_cast<float>(target.first);
    const float ty = kMapOrigin + kCellUnits * static_cast<float>(target.second);
    canvas.fill(
        subtract(rect(at(tx), at(ty), at(tx + kCellUnits), at(ty + kCellUnits)),
                 rect(at(tx + 0.35f), at(ty + 0.35f), at(tx + kCellUnits - 0.35f), at(ty + kCellUnits - 0.35f))),
        Rgb{255, 255, 255});
    // 4. The route in green, through the cells' centres.
    std::vector<std::pair<float, float>> points;
    for (const auto& [x, y] : kRoute) points.emplace_back(cellCentre(x), cellCentre(y));
    canvas.fill(polyline(points, at(0.32f)), Rgb{70, 225, 100});
    // 5. The party: an orange disc at the route's start.
    const std::pair<int, int> party = kRoute.front();
    canvas.fill(circle(cellCentre(party.first), cellCentre(party.second), at(0.8f)), Rgb{255, 170, 40});

    return AppIconPicture{size, canvas.rgbaStraight()};
}

}  // namespace overseer::assets
