#pragma once

#include <vector>

#include "route/RouteMap.h"

namespace overseer {

// Something to do on arriving at a route cell. (x, y) is the thing itself
// (the clipboard's cell, the control's cell), not the cell stood on.
struct RouteAction {
    static constexpr int kUseControl = 0;  // "Open door"
    static constexpr int kGetItem = 1;     // "Get clipboard"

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
    // finder allocates nothing but the steps it hands out.
    //
    // Every leg searches breadth first from where it starts, over a graph
    // that never changes during one route, so the tree of ways it grows is
    // the same however far it goes. A leg grows it only as far as it needs:
    // far enough to see every closed obstacle that a way to a goal could
    // still meet, and to the shortest way that meets none.
    struct Workspace {
        // The graph.
        std::vector<int> cellToNode;           // per cell: its node, or −1
        std::vector<int> nodeCell;             // per node: its cell
        std::vector<int> edgeStart;            // per node: first of its neighbours in edges
        std::vector<int> edges;                // neighbours: up, left, right, down, then links
        std::vector<unsigned char> reachable;  // per node: reachable from the route's start
        // One leg's search; a node belongs to it when visit holds the leg's number.
        std::vector<int> visit;
        std::vector<int> dist;                  // steps from the leg's start
        std::vector<int> pred;                  // where the search came from (−1 at the start)
        std::vector<unsigned char> unmetOnWay;  // its way passes a closed obstacle not met yet
        std::vector<unsigned char> wanted;      // not reached yet: a goal, an unmet obstacle
        std::vector<int> wantedNodes;           // where wanted may be set
        std::vector<int> queue;                 // reached nodes in order; expanded up to head
        std::vector<int> seenMark;              // leg whose walk for unmet obstacles passed it
        std::vector<int> crossMark;             // leg for which crosses holds
        std::vector<unsigned char> crosses;     // its way crosses a closed obstacle
        std::vector<int> goalMark;              // leg in which it is a goal
        std::vector<int> goalRank;              // its first place in that leg's goal list
        std::vector<int> chain;                 // scratch: a way walked backwards
        std::vector<int> path;                  // the leg being walked
        int leg = 0;
        int head = 0;
        int tail = 0;
        int goalsLeft = 0;       // wanted goals not reached yet
        int unmetLeft = 0;       // wanted unmet obstacles not reached yet
        int unmetQueued = 0;     // queued nodes whose way passes an unmet obstacle
        int unmetToMeet = 0;     // reachable unmet obstacles not met in this pass yet
        bool metInPass = false;  // some obstacle was met in this pass
        // The obstacles: the search's own copies and where they stand.
        std::vector<RouteTarget> targets;
        std::vector<unsigned char> open;    // per target: met on the way, still to be dealt with
        std::vector<int> openList;          // the open targets in ascending order
        std::vector<int> goalNode;          // per target: node of its goal cell, or −1
        std::vector<int> blockingNode;      // per target: node of its blocking cell, or −1
        std::vector<int> trapNode;          // per target: node of its trap's approach, or −1
        std::vector<int> nextSameBlocking;  // per target: next higher one with the same blocking node
        std::vector<int> nextSameTrap;      // per target: next higher one with the same trap node
        std::vector<int> blockingAt;        // per node: lowest target blocking there, or −1
        std::vector<int> trapAt;            // per node: lowest armed target whose trap is there, or −1
        std::vector<int> unmetCells;        // reachable cells of unmet obstacles (some may have been met since)
        bool unmetStale = true;             // unmetCells must be gathered anew
        std::vector<int> goals;             // the leg's goal list: the goal, then open targets' goals
    };

    void buildGraph(const RouteMap& map);
    int nodeAt(int x, int y) const;
    void markReachable(int start);
    void placeTargets(const RouteMap& map);
    void arm(int target);
    void resolve(int target);
    void openTarget(int target);
    bool isUnmet(int node) const;
    void startLeg(int start);
    void expandNext();
    void forgetWanted();
    bool meetObstacles(int goal);
    int wantGoalsAndUnmet();
    int chooseGoal();
    bool crossesClosed(int node);
    // The steps of findRoute, in order.
    void resetWorkspace();
    void gatherObstacles(int goalNode);
    void tracePath(int chosen);
    std::size_t walkToFirstTrap();
    void addLegSteps(std::size_t end, std::vector<RouteAction>& pending);
    void actAt(int current, std::vector<RouteAction>& pending);

    std::vector<RouteStep> steps_;
    Workspace work_;
};

}  // namespace overseer
