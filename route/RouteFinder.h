#pragma once

#include <vector>

#include "route/RouteMap.h"

namespace overseer {

// Something to do on arriving at a route cell. (x, y) is the thing itself
// (the clipboard's cell, the control's cell), not the cell stood on.
struct RouteAction {
    static constexpr int kUseControl = 0;   // "Open door"
    static constexpr int kGetItem = 1;      // "Get clipboard"

    int x = 0;
    int y = 0;
    int kind = kUseControl;
};

// One cell of the walk and what is done on arriving there.
struct RouteStep {
    int x = 0;
    int y = 0;
    std::vector<RouteAction> actions;
};

// Plans the party's walk to a cell: a chain of shortest legs, each ending
// where something is done (an item picked up, a control used, a trap
// passed), so that every closed obstacle on the way gets opened first.
// Consecutive steps are four-neighbours or the two ends of a link; a route
// starts on the start cell and ends on the goal cell.
class RouteFinder {
public:
    RouteFinder() = default;

    void clear() { steps_.clear(); }
    // Replaces the route by a walk from (x0, y0) to (x1, y1). On failure
    // (no way, or either end not an enterable cell) the route is left empty
    // and the result is false.
    bool findRoute(const RouteMap& map, int x0, int y0, int x1, int y1);

    bool hasSteps() const { return !steps_.empty(); }
    int stepCount() const { return static_cast<int>(steps_.size()); }
    // i in 0 .. stepCount() − 1.
    const RouteStep& step(int i) const { return steps_[static_cast<std::size_t>(i)]; }

private:
    std::vector<RouteStep> steps_;
};

}  // namespace overseer
