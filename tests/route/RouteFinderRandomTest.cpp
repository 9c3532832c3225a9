#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>

#include "route/RouteFinder.h"
#include "route/RouteTestSupport.h"

namespace overseer {
namespace {

using testing::randomTarget;

bool linked(const RouteMap& map, const RouteStep& a, const RouteStep& b) {
    for (const MapLink& l : map.links()) {
        if ((l.x1 == a.x && l.y1 == a.y && l.x2 == b.x && l.y2 == b.y) ||
            (l.x2 == a.x && l.y2 == a.y && l.x1 == b.x && l.y1 == b.y)) {
            return true;
        }
    }
    return false;
}

// Steps between the two cells by an independent breadth-first search over
// the grid and the links, −1 when there is no way.
int distance(const RouteMap& map, int x0, int y0, int x1, int y1) {
    std::vector<int> dist(RouteMap::kCellCount, -1);
    std::deque<std::pair<int, int>> queue{{x0, y0}};
    dist[y0 * RouteMap::kWidth + x0] = 0;
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        std::vector<std::pair<int, int>> next{{x, y - 1}, {x - 1, y}, {x + 1, y}, {x, y + 1}};
        for (const MapLink& l : map.links()) {
            if (l.x1 == x && l.y1 == y) next.emplace_back(l.x2, l.y2);
            if (l.x2 == x && l.y2 == y) next.emplace_back(l.x1, l.y1);
        }
        for (const auto& [nx, ny] : next) {
            if (map.isBlocked(nx, ny) == 0 && dist[ny * RouteMap::kWidth + nx] < 0) {
                dist[ny * RouteMap::kWidth + nx] = dist[y * RouteMap::kWidth + x] + 1;
                queue.emplace_back(nx, ny);
            }
        }
    }
    return dist[y1 * RouteMap::kWidth + x1];
}

// Random areas with random obstacles, traps, items and links, some of them
// pointing off the grid. Every route found must be one walk from the start
// to the goal over free cells; an area without obstacles gets a shortest one.
TEST(RouteFinderRandom, EveryRouteIsOneWalkFromStartToGoal) {
    std::mt19937 rng(20240611);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Most of the play happens in a corner of the grid, so that obstacles
    // lie on the ways; now and then a position is off the grid, as the
    // game's tables may give.
    constexpr int kCornerW = 16;
    constexpr int kCornerH = 10;
    auto coordX = [&] { return pick(20) == 0 ? 64 + pick(192) : pick(kCornerW); };
    auto coordY = [&] { return pick(20) == 0 ? 32 + pick(224) : pick(kCornerH); };

    int found = 0;
    int withActions = 0;
    RouteFinder finder;
    for (int round = 0; round < 300; ++round) {
        RouteMap map;
        const int wallPercent = 5 + pick(25);
        for (int y = 0; y < RouteMap::kHeight; ++y) {
            for (int x = 0; x < RouteMap::kWidth; ++x) {
                map.setBlocked(x, y, pick(100) < wallPercent ? 1 : 0);
            }
        }
        const bool plain = round % 4 == 0;
        if (!plain) {
            for (int i = 1 + pick(8); i > 0; --i) {
                map.addLink(coordX(), coordY(), coordX(), coordY());
            }
            for (int i = 1 + pick(8); i > 0; --i) {
                map.addTarget(randomTarget(pick, coordX, coordY));
            }
        }
        const int x0 = pick(kCornerW), y0 = pick(kCornerH);
        const int x1 = pick(kCornerW), y1 = pick(kCornerH);
        map.setBlocked(x0, y0, 0);
        map.setBlocked(x1, y1, 0);

        const bool ok = finder.findRoute(map, x0, y0, x1, y1);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        if (!ok) {
            EXPECT_FALSE(finder.hasSteps());
            if (plain) {
                EXPECT_LT(distance(map, x0, y0, x1, y1), 0);
            }
            continue;
        }
        ++found;
        ASSERT_TRUE(finder.hasSteps());
        EXPECT_EQ(finder.step(0).x, x0);
        EXPECT_EQ(finder.step(0).y, y0);
        EXPECT_EQ(finder.step(finder.stepCount() - 1).x, x1);
        EXPECT_EQ(finder.step(finder.stepCount() - 1).y, y1);
        for (int i = 0; i < finder.stepCount(); ++i) {
            const RouteStep& s = finder.step(i);
            EXPECT_EQ(map.isBlocked(s.x, s.y), 0);
            withActions += s.actions.empty() ? 0 : 1;
            if (i > 0) {
                const RouteStep& p = finder.step(i - 1);
                EXPECT_TRUE(std::abs(s.x - p.x) + std::abs(s.y - p.y) == 1 || linked(map, p, s))
                    << p.x << ',' << p.y << " -> " << s.x << ',' << s.y;
            }
        }
        if (plain) {
            EXPECT_EQ(finder.stepCount(), distance(map, x0, y0, x1, y1) + 1);
        }
    }
    // The areas are open enough that most searches succeed, and some routes
    // open things on the way.
    EXPECT_GT(found, 100);
    EXPECT_GT(withActions, 0);
}

}  // namespace
}  // namespace overseer
