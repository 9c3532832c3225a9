// The finder against the search as first written (RouteReference.h), step
// by step and action by action, on many kinds of map: noise, corridor mazes
// with loops and side rooms, open halls full of equally short walks; with
// obstacles in every state, traps, items, links (some leading nowhere), and
// on the demo base and the dense area under every clipboard option.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "route/RouteAreaSupport.h"
#include "route/RouteFinder.h"
#include "route/RouteReference.h"
#include "route/RouteTestSupport.h"
#include "scenario/DemoScenarios.h"
#include "scenario/DenseIndoor.h"

namespace overseer {
namespace {

using testing::ReferenceRouteFinder;

std::string describe(const std::vector<RouteStep>& steps) {
    std::ostringstream text;
    for (const RouteStep& s : steps) {
        text << ' ' << s.x << ',' << s.y;
        for (const RouteAction& a : s.actions) {
            text << (a.kind == RouteAction::kGetItem ? "[get " : "[open ") << a.x << ',' << a.y << ']';
        }
    }
    return text.str();
}

std::vector<RouteStep> stepsOf(const RouteFinder& finder) {
    std::vector<RouteStep> steps;
    for (int i = 0; i < finder.stepCount(); ++i) steps.push_back(finder.step(i));
    return steps;
}

// Runs both searches; true when they agree (a failure says where).
bool sameRoute(RouteFinder& finder, ReferenceRouteFinder& reference, const RouteMap& map, int x0, int y0, int x1,
               int y1) {
    const bool expected = reference.findRoute(map, x0, y0, x1, y1);
    const bool found = finder.findRoute(map, x0, y0, x1, y1);
    EXPECT_EQ(found, expected) << "from " << x0 << ',' << y0 << " to " << x1 << ',' << y1;
    const std::string want = describe(reference.steps());
    const std::string got = describe(stepsOf(finder));
    EXPECT_EQ(got, want) << "from " << x0 << ',' << y0 << " to " << x1 << ',' << y1;
    return found == expected && got == want;
}

class RandomArea {
public:
    explicit RandomArea(unsigned seed) : rng_(seed) {}

    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    // Now and then a position off the grid, as the game's tables may give.
    int coordX() { return pick(40) == 0 ? (pick(2) == 0 ? -1 : 64 + pick(100)) : pick(RouteMap::kWidth); }
    int coordY() { return pick(40) == 0 ? (pick(2) == 0 ? -1 : 32 + pick(100)) : pick(RouteMap::kHeight); }

    std::vector<std::pair<int, int>> freeCells(const RouteMap& map) const {
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < RouteMap::kHeight; ++y)
            for (int x = 0; x < RouteMap::kWidth; ++x)
                if (map.isBlocked(x, y) == 0) cells.emplace_back(x, y);
        return cells;
    }

    // A free cell most of the time, else anywhere (blocked or off the grid).
    std::pair<int, int> somewhere(const std::vector<std::pair<int, int>>& free) {
        if (free.empty() || pick(6) == 0) return {coordX(), coordY()};
        return free[static_cast<std::size_t>(pick(static_cast<int>(free.size())))];
    }

    void noise(RouteMap& map) {
        const int wallPercent = 5 + pick(35);
        for (int y = 0; y < RouteMap::kHeight; ++y)
            for (int x = 0; x < RouteMap::kWidth; ++x) map.setBlocked(x, y, pick(100) < wallPercent ? 1 : 0);
    }

    // A maze of one-cell corridors on the odd cells, with some walls knocked
    // out so that loops give equally short ways round, and a few rooms.
    void maze(RouteMap& map) {
        for (int y = 0; y < RouteMap::kHeight; ++y)
            for (int x = 0; x < RouteMap::kWidth; ++x) map.setBlocked(x, y, 1);
        const int w = 31, h = 15;
        std::vector<char> seen(static_cast<std::size_t>(w * h), 0);
        std::vector<int> stack{pick(w * h)};
        seen[static_cast<std::size_t>(stack.back())] = 1;
        while (!stack.empty()) {
            const int c = stack.back();
            const int cx = c % w, cy = c / w;
            map.setBlocked(2 * cx + 1, 2 * cy + 1, 0);
            int options[4], count = 0;
            const int dx[4] = {0, -1, 1, 0}, dy[4] = {-1, 0, 0, 1};
            for (int d = 0; d < 4; ++d) {
                const int nx = cx + dx[d], ny = cy + dy[d];
                if (nx >= 0 && nx < w && ny >= 0 && ny < h && !seen[static_cast<std::size_t>(ny * w + nx)]) {
                    options[count++] = d;
                }
            }
            if (count == 0) {
                stack.pop_back();
                continue;
            }
            const int d = options[pick(count)];
            const int nx = cx + dx[d], ny = cy + dy[d];
            map.setBlocked(2 * cx + 1 + dx[d], 2 * cy + 1 + dy[d], 0);
            seen[static_cast<std::size_t>(ny * w + nx)] = 1;
            stack.push_back(ny * w + nx);
        }
        for (int i = pick(60); i > 0; --i) map.setBlocked(1 + pick(62), 1 + pick(30), 0);
        for (int i = pick(4); i > 0; --i) {
            const int rx = 1 + pick(50), ry = 1 + pick(22), rw = 2 + pick(10), rh = 2 + pick(6);
            for (int y = ry; y < ry + rh && y < 31; ++y)
                for (int x = rx; x < rx + rw && x < 63; ++x) map.setBlocked(x, y, 0);
        }
    }

    // Open halls with a few pillars: ties everywhere.
    void hall(RouteMap& map) {
        for (int y = 0; y < RouteMap::kHeight; ++y)
            for (int x = 0; x < RouteMap::kWidth; ++x) map.setBlocked(x, y, pick(100) < 3 ? 1 : 0);
        for (int i = pick(4); i > 0; --i) {
            const int x = pick(64);
            for (int y = 0; y < RouteMap::kHeight; ++y) map.setBlocked(x, y, pick(8) == 0 ? 0 : 1);
        }
    }

    // Obstacles on free cells mostly, half of their blocking cells on the
    // given ways; controls and items approached from a neighbour; each
    // target's state now and then set by hand.
    void obstacles(RouteMap& map, int count, const std::vector<std::pair<int, int>>& ways) {
        const std::vector<std::pair<int, int>> free = freeCells(map);
        for (int i = pick(8); i > 0; --i) {
            const auto a = somewhere(free);
            const auto b = pick(10) == 0 ? a : somewhere(free);
            map.addLink(a.first, a.second, b.first, b.second);
            if (pick(5) == 0) map.addLink(b.first, b.second, a.first, a.second);
        }
        for (int i = count; i > 0; --i) {
            RouteTarget t;
            const bool onWay = !ways.empty() && pick(2) == 0;
            const auto b =
                onWay ? ways[static_cast<std::size_t>(pick(static_cast<int>(ways.size())))] : somewhere(free);
            const auto c = somewhere(free);
            if (pick(4) == 0) {
                const auto trap = somewhere(free);
                t.initTrapped(trap.first, trap.second, b.first, b.second, c.first, c.second);
            } else {
                const auto item = pick(2) == 0 ? somewhere(free) : std::pair<int, int>{-1, -1};
                t.initBlocking(b.first, b.second, c.first, c.second, item.first, item.second);
            }
            for (int k = 0; k < RouteTarget::kPositionCount; ++k) {
                int px = 0, py = 0;
                t.getPosition(k, px, py);
                t.setApproach(px + pick(3) - 1, py + pick(3) - 1, k);
            }
            if (pick(8) == 0) t.state = pick(3);
            if (pick(12) == 0) t.needsItem = !t.needsItem;
            map.addTarget(t);
        }
    }

    // The cells of a plain shortest walk between two cells over the grid
    // and the links (none when there is none).
    static std::vector<std::pair<int, int>> plainWay(const RouteMap& map, std::pair<int, int> from,
                                                     std::pair<int, int> to) {
        constexpr int kW = RouteMap::kWidth;
        if (map.isBlocked(from.first, from.second) != 0 || map.isBlocked(to.first, to.second) != 0) return {};
        std::vector<int> pred(RouteMap::kCellCount, -2);
        std::vector<int> queue{from.second * kW + from.first};
        queue.reserve(RouteMap::kCellCount);
        pred[static_cast<std::size_t>(queue[0])] = -1;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int c = queue[head];
            const int x = c % kW, y = c / kW;
            auto reach = [&](int nx, int ny) {
                if (map.isBlocked(nx, ny) == 0 && pred[static_cast<std::size_t>(ny * kW + nx)] == -2) {
                    pred[static_cast<std::size_t>(ny * kW + nx)] = c;
                    queue.push_back(ny * kW + nx);
                }
            };
            reach(x, y - 1);
            reach(x - 1, y);
            reach(x + 1, y);
            reach(x, y + 1);
            for (const MapLink& l : map.links()) {
                if (l.x1 == x && l.y1 == y) reach(l.x2, l.y2);
                if (l.x2 == x && l.y2 == y) reach(l.x1, l.y1);
            }
        }
        std::vector<std::pair<int, int>> way;
        for (int c = to.second * kW + to.first; c >= 0 && pred[static_cast<std::size_t>(c)] != -2;
             c = pred[static_cast<std::size_t>(c)]) {
            way.emplace_back(c % kW, c / kW);
        }
        return way;
    }

private:
    std::mt19937 rng_;
};

TEST(RouteFinderReference, RandomMapsGiveTheSameStepsAndActions) {
    RandomArea area(4111);
    RouteFinder finder;  // one finder throughout, as the maze view keeps it
    ReferenceRouteFinder reference;
    int found = 0, withActions = 0, failures = 0;
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        RouteMap map;
        switch (round % 3) {
            case 0:
                area.noise(map);
                break;
            case 1:
                area.maze(map);
                break;
            default:
                area.hall(map);
                break;
        }
        // The ends first, so that obstacles can be put on the ways between them.
        const std::vector<std::pair<int, int>> free = area.freeCells(map);
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> ends;
        std::vector<std::pair<int, int>> ways;
        for (int pair = 0; pair < 3; ++pair) {
            const auto s = area.somewhere(free);
            const auto g = area.pick(20) == 0 ? s : area.somewhere(free);
            ends.emplace_back(s, g);
            const auto way = RandomArea::plainWay(map, s, g);
            ways.insert(ways.end(), way.begin(), way.end());
        }
        area.obstacles(map, area.pick(4) == 0 ? 40 + area.pick(60) : area.pick(24), ways);
        for (const auto& [s, g] : ends) {
            if (!sameRoute(finder, reference, map, s.first, s.second, g.first, g.second)) ++failures;
            found += finder.hasSteps() ? 1 : 0;
            for (int i = 0; i < finder.stepCount(); ++i) withActions += finder.step(i).actions.empty() ? 0 : 1;
        }
        ASSERT_LT(failures, 5);
    }
    // The corpus is worth having: many routes, many of them acting on the way.
    EXPECT_GT(found, 600);
    EXPECT_GT(withActions, 1200);
}

// The scenario areas as the maze view builds them, under each clipboard
// option, from several starts to cells all over the area.
TEST(RouteFinderReference, ScenarioAreasGiveTheSameStepsAndActions) {
    const DemoBase base;
    DemoBaseState opened = base.initialState();
    for (std::size_t i = 0; i < opened.doorOpen.size(); i += 2) opened.doorOpen[i] = true;
    for (std::size_t i = 0; i < opened.trapSprung.size(); ++i) opened.trapSprung[i] = true;
    const ScenarioBuilder scenarios[] = {base.build(base.initialState()), base.build(opened), DenseIndoor::build()};
    RouteFinder finder;
    ReferenceRouteFinder reference;
    std::mt19937 rng(9);
    int found = 0;
    for (const ScenarioBuilder& scenario : scenarios) {
        for (const int options : {0, 1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << "options " << options);
            const testing::Area area(scenario, (options & 1) != 0, (options & 2) != 0);
            std::vector<std::pair<int, int>> free;
            for (int y = 0; y < RouteMap::kHeight; ++y)
                for (int x = 0; x < RouteMap::kWidth; ++x)
                    if (area.map.isBlocked(x, y) == 0) free.emplace_back(x, y);
            ASSERT_FALSE(free.empty());
            int px = 0, py = 0;
            area.game.getPartyPosition(px, py);
            for (int i = 0; i < 12; ++i) {
                const auto s = i < 4 ? std::pair<int, int>{px, py} : free[rng() % free.size()];
                const auto g = free[rng() % free.size()];
                sameRoute(finder, reference, area.map, s.first, s.second, g.first, g.second);
                found += finder.hasSteps() ? 1 : 0;
            }
        }
    }
    EXPECT_GT(found, 60);
}

}  // namespace
}  // namespace overseer
