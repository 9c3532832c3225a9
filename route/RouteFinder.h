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
    // The free cells of the map as a graph, and the search's own arrays:
    // kept from one route to the next, so that a search on a warmed-up
    // finder allocates nothing.
    struct Workspace {
        std::vector<int> cellToNode;   // per cell: its node, or −1
        std::vector<int> nodeCell;     // per node: its cell
        std::vector<int> edgeStart;    // per node: first of its neighbours in edges
        std::vector<int> edges;        // neighbours: up, left, right, down, then links
        std::vector<int> dist;         // per node: steps from the start, or −1
        std::vector<int> pred;         // per node: where the search came from
        std::vector<int> queue;
        std::vector<int> goalMark;     // per node: search number it is a goal of
        std::vector<int> seenMark;     // per node: search number its way was looked at
        std::vector<int> crossMark;    // per node: search number crosses holds for
        std::vector<signed char> crosses;  // per node: its way crosses a closed obstacle
        std::vector<int> path;         // the leg being walked
        int searchNumber = 0;
    };

    std::vector<RouteStep> steps_;
    Workspace work_;
};

}  // namespace overseer
