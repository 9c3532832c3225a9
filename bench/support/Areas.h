#pragma once

// The areas the benchmarks run on, read back through GameState as the
// program reads a snapshot, and the floors they are judged against.

#include <cstdint>
#include <vector>

#include "game/GameState.h"
#include "route/RouteMap.h"
#include "scenario/DenseIndoor.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer::bench {

// An area and a walk across it.
struct BenchArea {
    std::vector<std::uint8_t> ram;
    GameState game;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    BenchArea(const ScenarioBuilder& scenario, int fromX, int fromY, int toX, int toY)
        : ram(scenario.build()), x0(fromX), y0(fromY), x1(toX), y1(toY) {
        game.attach(ram.data());
        game.detectGame();
    }
    BenchArea(const BenchArea&) = delete;
    BenchArea& operator=(const BenchArea&) = delete;
};

// One open room filling the grid, nothing in it: the fewest walls and no
// obstacles, corner to corner.
inline ScenarioBuilder sparseIndoor() {
    ScenarioBuilder s;
    s.indoor().rect(1, 1, 62, 30, 32).exploreAll().party(1, 1, Facing::South);
    return s;
}

inline BenchArea& sparseArea() {
    static BenchArea area(sparseIndoor(), 1, 1, 62, 30);
    return area;
}

inline BenchArea& denseArea() {
    static BenchArea area(
        DenseIndoor::build(), DenseIndoor::kStartX, DenseIndoor::kStartY, DenseIndoor::kGoalX, DenseIndoor::kGoalY);
    return area;
}

// The floor of a route search: one breadth-first search over the same grid
// from the start to every cell it reaches, on a fixed queue, links included.
inline int plainBreadthFirst(const RouteMap& map, int x0, int y0) {
    static thread_local std::vector<std::int16_t> dist;
    static thread_local std::vector<std::int16_t> queue;
    dist.assign(RouteMap::kCellCount, -1);
    queue.resize(RouteMap::kCellCount);
    int head = 0, tail = 0;
    const int start = y0 * RouteMap::kWidth + x0;
    dist[static_cast<std::size_t>(start)] = 0;
    queue[static_cast<std::size_t>(tail++)] = static_cast<std::int16_t>(start);
    const auto visit = [&](int from, int x, int y) {
        if (!RouteMap::isOnGrid(x, y) || map.isBlocked(x, y) != 0) return;
        const int n = y * RouteMap::kWidth + x;
        if (dist[static_cast<std::size_t>(n)] >= 0) return;
        dist[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(dist[static_cast<std::size_t>(from)] + 1);
        queue[static_cast<std::size_t>(tail++)] = static_cast<std::int16_t>(n);
    };
    while (head < tail) {
        const int c = queue[static_cast<std::size_t>(head++)];
        const int x = c % RouteMap::kWidth;
        const int y = c / RouteMap::kWidth;
        visit(c, x, y - 1);
        visit(c, x - 1, y);
        visit(c, x + 1, y);
        visit(c, x, y + 1);
        for (const MapLink& l : map.links()) {
            if (l.x1 == x && l.y1 == y) visit(c, l.x2, l.y2);
            if (l.x2 == x && l.y2 == y) visit(c, l.x1, l.y1);
        }
    }
    return tail;
}

}  // namespace overseer::bench
