#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/GameLayout.h"
#include "route/RouteTarget.h"

namespace overseer {

// A two-way connection between two cells (stairs, lifts) besides the grid's
// four-neighbour steps.
struct MapLink {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// What the route search needs to know of an area: which of the 64 × 32 cells
// can be entered, the links between levels and the obstacles (targets),
// numbered by their place in the list.
class RouteMap {
public:
    static constexpr int kWidth = layout::kMazeWidth;
    static constexpr int kHeight = layout::kMazeHeight;
    static constexpr int kCellCount = layout::kMazeCells;

    RouteMap() = default;

    static bool isOnGrid(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }

    void clear();
    // A cell holds 1 (cannot be entered) for any nonzero value, else 0.
    // Cells off the grid keep no value: setting one does nothing and every
    // one of them reads as blocked.
    void setBlocked(int x, int y, int value);
    int isBlocked(int x, int y) const { return isOnGrid(x, y) ? blocked_[y * kWidth + x] : 1; }
    void addTarget(const RouteTarget& target) { targets_.push_back(target); }
    void addLink(int x1, int y1, int x2, int y2) { links_.push_back(MapLink{x1, y1, x2, y2}); }
    const std::vector<RouteTarget>& targets() const { return targets_; }
    const std::vector<MapLink>& links() const { return links_; }

private:
    std::array<std::uint8_t, kCellCount> blocked_{};
    std::vector<RouteTarget> targets_;
    std::vector<MapLink> links_;
};

}  // namespace overseer
