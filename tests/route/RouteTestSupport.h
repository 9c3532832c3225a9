#pragma once

// Helpers for the route tests: a map drawn as text and a route written out
// as text, so that a test reads like the situation it sets up.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "route/RouteFinder.h"
#include "route/RouteMap.h"

namespace overseer::testing {

// A RouteMap drawn row by row from the top-left corner: '#' is a blocked
// cell, '.' a free one, an upper-case letter a free cell and a lower-case
// letter a blocked cell that the test names. Everything beyond the drawing
// is blocked.
struct DrawnMap {
    RouteMap map;
    std::map<char, std::pair<int, int>> marks;

    explicit DrawnMap(const std::vector<std::string>& rows) {
        for (int y = 0; y < RouteMap::kHeight; ++y) {
            for (int x = 0; x < RouteMap::kWidth; ++x) {
                map.setBlocked(x, y, 1);
            }
        }
        for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
            for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
                const char c = rows[y][x];
                const bool blocked = c == '#' || (c >= 'a' && c <= 'z');
                map.setBlocked(x, y, blocked ? 1 : 0);
                if (c != '#' && c != '.') {
                    marks[c] = {x, y};
                }
            }
        }
    }

    int x(char mark) const { return marks.at(mark).first; }
    int y(char mark) const { return marks.at(mark).second; }
};

// "x,y" for each step, the step's actions after it in brackets:
// "3,0[open 3,1]" or "0,2[get 0,2]".
inline std::string describeRoute(const RouteFinder& finder) {
    std::string text;
    for (int i = 0; i < finder.stepCount(); ++i) {
        const RouteStep& s = finder.step(i);
        if (i > 0) {
            text += ' ';
        }
        text += std::to_string(s.x) + ',' + std::to_string(s.y);
        for (const RouteAction& a : s.actions) {
            text += a.kind == RouteAction::kGetItem ? "[get " : "[open ";
            text += std::to_string(a.x) + ',' + std::to_string(a.y) + ']';
        }
    }
    return text;
}

// A target drawn at random for the random areas: pick(n) draws from 0 to
// n - 1, coordX() and coordY() a coordinate. Trapped one time in three, else
// blocking with an item half the time; each position is approached from
// itself or one of its neighbours.
template <typename Pick, typename DrawX, typename DrawY>
RouteTarget randomTarget(Pick& pick, DrawX& coordX, DrawY& coordY) {
    RouteTarget t;
    if (pick(3) == 0) {
        t.initTrapped(coordX(), coordY(), coordX(), coordY(), coordX(), coordY());
    } else {
        const bool item = pick(2) == 0;
        t.initBlocking(coordX(), coordY(), coordX(), coordY(), item ? coordX() : -1, item ? coordY() : -1);
    }
    for (int k = 0; k < RouteTarget::kPositionCount; ++k) {
        int px = 0;
        int py = 0;
        t.getPosition(k, px, py);
        t.setApproach(px + pick(3) - 1, py + pick(3) - 1, k);
    }
    return t;
}

}  // namespace overseer::testing
