/*
 * Resets the map to open cells without obstacles or links, and ignores off-grid writes.
 */
#include "route/RouteMap.h"

namespace overseer {

void RouteMap::clear() {
    blocked_.fill(0);
    targets_.clear();
    links_.clear();
}

void RouteMap::setBlocked(int x, int y, int value) {
    if (isOnGrid(x, y)) {
        blocked_[y * kWidth + x] = value != 0 ? 1 : 0;
    }
}

}  // namespace overseer
