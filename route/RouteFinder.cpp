#include "route/RouteFinder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace overseer {

namespace {

constexpr int kNone = -1;

// What a search still waits for at a node it has not reached yet.
constexpr unsigned char kWantedGoal = 1;
constexpr unsigned char kWantedUnmet = 2;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

}  // namespace

// How the legs are searched.
//
// Each leg searches breadth first from where it starts, S, over the free
// cells. Neighbours are tried up, left, right, down, then links in the
// map's order, and the graph does not change during a route, so the way to
// each node (its chain of preds) depends on S alone: it is the same
// whichever goals are asked for and wherever the search stops. A leg
// therefore grows one search from S, and only as far as it needs:
//
//  1. Closed obstacles whose blocking cell lies on the way to a goal join
//     the open obstacles, whose goals join the goal list, until none joins.
//     Only an unmet obstacle can join: the lowest closed target at a cell
//     that is not open yet. Every reached node knows whether its way passes
//     an unmet cell, and the ways of goals that do are walked as the goals
//     are reached. The search stops growing for this once every goal is
//     reached, or every reachable unmet obstacle has been met, or every
//     reachable unmet cell has been reached and no node still to be
//     expanded has one on its way (then no way beyond can meet one).
//  2. The chosen goal is the nearest whose way crosses no closed obstacle,
//     the earliest in the goal list on equal distance: the search grows a
//     level at a time and stops with the first level that holds one.
//
// When every closed obstacle on the ways has been met already, step 1
// costs nothing and a leg reaches no further than its own end, however far
// the route's goal lies.

void RouteFinder::buildGraph(const RouteMap& map) {
    Workspace& w = work_;
    constexpr int kWidth = RouteMap::kWidth;
    constexpr int kHeight = RouteMap::kHeight;
    w.cellToNode.assign(RouteMap::kCellCount, kNone);
    w.nodeCell.resize(RouteMap::kCellCount);
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (map.isBlocked(x, y) == 0) {
                w.cellToNode[at(y * kWidth + x)] = count;
                w.nodeCell[at(count++)] = y * kWidth + x;
            }
        }
    }
    w.nodeCell.resize(at(count));
    // A link with an end off the grid or on a blocked cell leads nowhere.
    std::vector<int>& linkSlot = w.queue;  // scratch until the search: per node, its links' next slot
    linkSlot.assign(at(count), 0);
    int linkEnds = 0;
    for (const MapLink& link : map.links()) {
        const int a = nodeAt(link.x1, link.y1);
        const int b = nodeAt(link.x2, link.y2);
        if (a != kNone && b != kNone) {
            ++linkSlot[at(a)];
            ++linkSlot[at(b)];
            linkEnds += 2;
        }
    }
    // Grid neighbours up, left, right, down; then room for the far ends of
    // links, filled below in the map's order.
    w.edgeStart.resize(at(count) + 1);
    w.edges.resize(at(4 * count + linkEnds));
    int e = 0;
    for (int n = 0; n < count; ++n) {
        w.edgeStart[at(n)] = e;
        const int cell = w.nodeCell[at(n)];
        const int x = cell % kWidth;
        const int y = cell / kWidth;
        int m = kNone;
        if (y > 0 && (m = w.cellToNode[at(cell - kWidth)]) != kNone) {
            w.edges[at(e++)] = m;
        }
        if (x > 0 && (m = w.cellToNode[at(cell - 1)]) != kNone) {
            w.edges[at(e++)] = m;
        }
        if (x < kWidth - 1 && (m = w.cellToNode[at(cell + 1)]) != kNone) {
            w.edges[at(e++)] = m;
        }
        if (y < kHeight - 1 && (m = w.cellToNode[at(cell + kWidth)]) != kNone) {
            w.edges[at(e++)] = m;
        }
        const int links = linkSlot[at(n)];
        linkSlot[at(n)] = e;
        e += links;
    }
    w.edgeStart[at(count)] = e;
    w.edges.resize(at(e));
    if (linkEnds > 0) {
        for (const MapLink& link : map.links()) {
            const int a = nodeAt(link.x1, link.y1);
            const int b = nodeAt(link.x2, link.y2);
            if (a != kNone && b != kNone) {
                w.edges[at(linkSlot[at(a)]++)] = b;
                w.edges[at(linkSlot[at(b)]++)] = a;
            }
        }
    }
}

int RouteFinder::nodeAt(int x, int y) const {
    return RouteMap::isOnGrid(x, y) ? work_.cellToNode[at(y * RouteMap::kWidth + x)] : kNone;
}

// Every node that some way joins to the start. The legs move along the
// graph, so every leg starts among them.
void RouteFinder::markReachable(int start) {
    Workspace& w = work_;
    w.reachable.assign(w.nodeCell.size(), 0);
    int tail = 0;
    w.reachable[at(start)] = 1;
    w.queue[at(tail++)] = start;
    for (int head = 0; head < tail; ++head) {
        const int u = w.queue[at(head)];
        for (int e = w.edgeStart[at(u)]; e < w.edgeStart[at(u) + 1]; ++e) {
            const int v = w.edges[at(e)];
            if (w.reachable[at(v)] == 0) {
                w.reachable[at(v)] = 1;
                w.queue[at(tail++)] = v;
            }
        }
    }
}

// The search's own copies of the targets, and the nodes their positions
// lead to: a blocking cell where it stands, a goal or a trap at its
// approach cell.
void RouteFinder::placeTargets(const RouteMap& map) {
    Workspace& w = work_;
    w.targets.assign(map.targets().begin(), map.targets().end());
    const std::size_t count = w.targets.size();
    w.open.assign(count, 0);
    w.openList.clear();
    w.openList.reserve(count);
    w.goalNode.resize(count);
    w.blockingNode.resize(count);
    w.trapNode.resize(count);
    w.nextSameBlocking.resize(count);
    w.nextSameTrap.resize(count);
    // First every target at its node, then only those in the right state.
    std::vector<int>& anyBlockingAt = w.blockingAt;
    std::vector<int>& anyTrapAt = w.trapAt;
    anyBlockingAt.assign(w.nodeCell.size(), kNone);
    anyTrapAt.assign(w.nodeCell.size(), kNone);
    for (std::size_t t = count; t-- > 0;) {
        const RouteTarget& target = w.targets[t];
        int x = 0;
        int y = 0;
        target.getGoalCell(x, y);
        w.goalNode[t] = nodeAt(x, y);
        target.getPosition(RouteTarget::kBlocking, x, y);
        const int b = nodeAt(x, y);
        w.blockingNode[t] = b;
        w.nextSameBlocking[t] = b != kNone ? anyBlockingAt[at(b)] : kNone;
        if (b != kNone) {
            anyBlockingAt[at(b)] = static_cast<int>(t);
        }
        target.getApproachCell(RouteTarget::kTrap, x, y);
        const int trap = nodeAt(x, y);
        w.trapNode[t] = trap;
        w.nextSameTrap[t] = trap != kNone ? anyTrapAt[at(trap)] : kNone;
        if (trap != kNone) {
            anyTrapAt[at(trap)] = static_cast<int>(t);
        }
    }
    // Down each chain (ascending) to the first target in the state that counts.
    for (std::size_t n = 0; n < w.nodeCell.size(); ++n) {
        int t = w.blockingAt[n];
        while (t != kNone && w.targets[at(t)].state != RouteTarget::kBlocks) {
            t = w.nextSameBlocking[at(t)];
        }
        w.blockingAt[n] = t;
        t = w.trapAt[n];
        while (t != kNone && w.targets[at(t)].state != RouteTarget::kArmed) {
            t = w.nextSameTrap[at(t)];
        }
        w.trapAt[n] = t;
    }
    w.unmetStale = true;
}

// A trap has shut its obstacle: from now on it blocks.
void RouteFinder::arm(int target) {
    Workspace& w = work_;
    w.targets[at(target)].state = RouteTarget::kBlocks;
    const int trap = w.trapNode[at(target)];
    if (trap != kNone && w.trapAt[at(trap)] == target) {
        int t = w.nextSameTrap[at(target)];
        while (t != kNone && w.targets[at(t)].state != RouteTarget::kArmed) {
            t = w.nextSameTrap[at(t)];
        }
        w.trapAt[at(trap)] = t;
    }
    const int b = w.blockingNode[at(target)];
    if (b != kNone && (w.blockingAt[at(b)] == kNone || target < w.blockingAt[at(b)])) {
        w.blockingAt[at(b)] = target;
        w.unmetStale = true;
    }
}

// An open obstacle has been dealt with: it leaves the open ones, and the
// next closed one at its cell, if any, counts there.
void RouteFinder::resolve(int target) {
    Workspace& w = work_;
    w.targets[at(target)].state = RouteTarget::kResolved;
    w.open[at(target)] = 0;
    const int b = w.blockingNode[at(target)];
    if (b != kNone && w.blockingAt[at(b)] == target) {
        int t = w.nextSameBlocking[at(target)];
        while (t != kNone && w.targets[at(t)].state != RouteTarget::kBlocks) {
            t = w.nextSameBlocking[at(t)];
        }
        w.blockingAt[at(b)] = t;
        if (t != kNone && w.open[at(t)] == 0) {
            w.unmetStale = true;
        }
    }
}

// A closed obstacle met on the way joins the open ones.
void RouteFinder::openTarget(int target) {
    Workspace& w = work_;
    w.open[at(target)] = 1;
    w.openList.insert(std::lower_bound(w.openList.begin(), w.openList.end(), target), target);
}

// A way through node would bring in an obstacle that is not open yet: the
// lowest closed target there.
bool RouteFinder::isUnmet(int node) const {
    const int t = work_.blockingAt[at(node)];
    return t != kNone && work_.open[at(t)] == 0;
}

void RouteFinder::startLeg(int start) {
    Workspace& w = work_;
    ++w.leg;
    w.head = 0;
    w.tail = 0;
    w.visit[at(start)] = w.leg;
    w.dist[at(start)] = 0;
    w.pred[at(start)] = kNone;
    w.unmetOnWay[at(start)] = isUnmet(start) ? 1 : 0;
    w.unmetQueued = w.unmetOnWay[at(start)];
    w.queue[at(w.tail++)] = start;
}

// Expands the next node of the queue: its neighbours not reached yet are
// reached from it, one step further.
void RouteFinder::expandNext() {
    Workspace& w = work_;
    const int u = w.queue[at(w.head++)];
    const unsigned char unmetOnWay = w.unmetOnWay[at(u)];
    w.unmetQueued -= unmetOnWay;
    const int leg = w.leg;
    const int next = w.dist[at(u)] + 1;
    const int end = w.edgeStart[at(u) + 1];
    for (int e = w.edgeStart[at(u)]; e < end; ++e) {
        const int v = w.edges[at(e)];
        if (w.visit[at(v)] == leg) {
            continue;
        }
        w.visit[at(v)] = leg;
        w.dist[at(v)] = next;
        w.pred[at(v)] = u;
        unsigned char onWay = unmetOnWay;
        const unsigned char wanted = w.wanted[at(v)];
        if (wanted != 0) {
            w.wanted[at(v)] = 0;
            if ((wanted & kWantedUnmet) != 0) {
                --w.unmetLeft;
                onWay = 1;
            }
        }
        w.unmetOnWay[at(v)] = onWay;
        w.unmetQueued += onWay;
        w.queue[at(w.tail++)] = v;
        if ((wanted & kWantedGoal) != 0) {
            --w.goalsLeft;
            // A goal reached: the unmet obstacles on its way are met now,
            // and once none is left the search can stop.
            if (onWay != 0 && meetObstacles(v)) {
                w.metInPass = true;
            }
        }
    }
}

void RouteFinder::forgetWanted() {
    Workspace& w = work_;
    for (const int n : w.wantedNodes) {
        w.wanted[at(n)] = 0;
    }
    w.wantedNodes.clear();
    w.goalsLeft = 0;
    w.unmetLeft = 0;
}

// Marks what the search of this leg still has to reach: the cells of
// unmet obstacles and the goals of the list, where they can be reached at
// all. Returns how many reachable unmet cells there are, reached or not;
// without any, nothing is marked.
int RouteFinder::wantGoalsAndUnmet() {
    Workspace& w = work_;
    forgetWanted();
    if (w.unmetStale) {
        w.unmetCells.clear();
        for (std::size_t t = 0; t < w.targets.size(); ++t) {
            const int b = w.blockingNode[t];
            // Each cell once: for the lowest target blocking there.
            if (b != kNone && w.blockingAt[at(b)] == static_cast<int>(t) && w.open[t] == 0 && w.reachable[at(b)] != 0) {
                w.unmetCells.push_back(b);
            }
        }
        w.unmetStale = false;
    }
    int unmetReachable = 0;
    for (const int b : w.unmetCells) {
        if (!isUnmet(b)) {
            continue;  // met since
        }
        ++unmetReachable;
        if (w.visit[at(b)] != w.leg) {
            w.wanted[at(b)] |= kWantedUnmet;
            w.wantedNodes.push_back(b);
            ++w.unmetLeft;
        }
    }
    w.unmetToMeet = unmetReachable;
    w.metInPass = false;
    if (unmetReachable == 0) {
        return 0;
    }
    for (const int g : w.goals) {
        if (g != kNone && w.reachable[at(g)] != 0 && w.visit[at(g)] != w.leg && (w.wanted[at(g)] & kWantedGoal) == 0) {
            w.wanted[at(g)] |= kWantedGoal;
            w.wantedNodes.push_back(g);
            ++w.goalsLeft;
        }
    }
    return unmetReachable;
}

// Walks back from a reached goal and opens every unmet obstacle on its way;
// true when one was opened. Walks share their beginnings, so each node is
// walked once a leg, and a walk ends where no unmet obstacle lies behind.
bool RouteFinder::meetObstacles(int goal) {
    Workspace& w = work_;
    bool met = false;
    for (int n = goal; n != kNone && w.unmetOnWay[at(n)] != 0 && w.seenMark[at(n)] != w.leg; n = w.pred[at(n)]) {
        w.seenMark[at(n)] = w.leg;
        const int t = w.blockingAt[at(n)];
        if (t != kNone && w.open[at(t)] == 0) {
            openTarget(t);
            --w.unmetToMeet;
            met = true;
        }
    }
    return met;
}

// Whether the way from the leg's start to node crosses a closed obstacle,
// the start and node included; remembered for the rest of the leg.
bool RouteFinder::crossesClosed(int node) {
    Workspace& w = work_;
    int depth = 0;
    bool crosses = false;  // before the start: nothing
    for (int n = node; n != kNone; n = w.pred[at(n)]) {
        if (w.crossMark[at(n)] == w.leg) {
            crosses = w.crosses[at(n)] != 0;
            break;
        }
        w.chain[at(depth++)] = n;
    }
    while (depth > 0) {
        const int m = w.chain[at(--depth)];
        crosses = crosses || w.blockingAt[at(m)] != kNone;
        w.crossMark[at(m)] = w.leg;
        w.crosses[at(m)] = crosses ? 1 : 0;
    }
    return crosses;
}

// The nearest goal whose way crosses no closed obstacle; on equal distance
// the earliest in the goal list (the goal itself, then lower targets).
// Grows the search a level at a time until one is found; −1 when none is.
int RouteFinder::chooseGoal() {
    Workspace& w = work_;
    int remaining = 0;  // reachable goals not looked at yet
    for (std::size_t i = w.goals.size(); i-- > 0;) {
        const int g = w.goals[i];
        if (g == kNone) {
            continue;
        }
        if (w.goalMark[at(g)] != w.leg) {
            w.goalMark[at(g)] = w.leg;
            remaining += w.reachable[at(g)];
        }
        w.goalRank[at(g)] = static_cast<int>(i);
    }
    int chosen = kNone;
    int scan = 0;
    for (int level = 0; chosen == kNone && remaining > 0; ++level) {
        // Every node of this level is reached once the one before is expanded.
        while (w.head < w.tail && w.dist[at(w.queue[at(w.head)])] < level) {
            expandNext();
        }
        if (scan == w.tail) {
            break;
        }
        for (; scan < w.tail && w.dist[at(w.queue[at(scan)])] == level; ++scan) {
            const int n = w.queue[at(scan)];
            if (w.goalMark[at(n)] != w.leg) {
                continue;
            }
            --remaining;
            if ((chosen == kNone || w.goalRank[at(n)] < w.goalRank[at(chosen)]) && !crossesClosed(n)) {
                chosen = n;
            }
        }
    }
    return chosen;
}

void RouteFinder::resetWorkspace() {
    Workspace& w = work_;
    const std::size_t count = w.nodeCell.size();
    w.queue.resize(count);
    w.chain.resize(count);
    w.visit.assign(count, 0);
    w.dist.resize(count);
    w.pred.resize(count);
    w.unmetOnWay.resize(count);
    w.wanted.assign(count, 0);
    w.wantedNodes.clear();
    w.seenMark.assign(count, 0);
    w.crossMark.assign(count, 0);
    w.crosses.resize(count);
    w.goalMark.assign(count, 0);
    w.goalRank.resize(count);
    w.leg = 0;
}

// Steps 1 and 2 of a leg: the goal and the goals of the open obstacles; every
// closed obstacle that a way to one of them crosses joins them, until no way
// brings in another one.
void RouteFinder::gatherObstacles(int goalNode) {
    Workspace& w = work_;
    for (;;) {
        w.goals.assign(1, goalNode);
        for (const int t : w.openList) {
            w.goals.push_back(w.goalNode[at(t)]);
        }
        if (wantGoalsAndUnmet() == 0) {
            break;
        }
        while (w.head < w.tail && w.goalsLeft > 0 && w.unmetToMeet > 0 && (w.unmetLeft > 0 || w.unmetQueued > 0)) {
            expandNext();
        }
        // Goals reached before this pass (those reached in it have been
        // walked already).
        bool met = w.metInPass;
        for (const int g : w.goals) {
            if (g != kNone && w.visit[at(g)] == w.leg) {
                met = meetObstacles(g) || met;
            }
        }
        if (!met) {
            break;
        }
    }
    forgetWanted();
}

// The nodes from the leg's start to the chosen goal, into work_.path.
void RouteFinder::tracePath(int chosen) {
    Workspace& w = work_;
    std::vector<int>& path = w.path;
    path.resize(at(w.dist[at(chosen)]) + 1);
    for (int n = chosen, i = static_cast<int>(path.size()); i-- > 0; n = w.pred[at(n)]) {
        path[at(i)] = n;
    }
}

// Step 4: the path is walked up to the first armed trap, which it arms: from
// there on its obstacle blocks. Returns the index where the leg ends.
std::size_t RouteFinder::walkToFirstTrap() {
    Workspace& w = work_;
    const std::vector<int>& path = w.path;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const int t = w.trapAt[at(path[i])];
        if (t != kNone) {
            arm(t);
            return i;
        }
    }
    return path.size() - 1;
}

// Step 5: the leg's cells up to (not including) where it ends; that cell opens
// the next leg, or closes the route. The actions due go with the first.
void RouteFinder::addLegSteps(std::size_t end, std::vector<RouteAction>& pending) {
    const std::vector<int>& path = work_.path;
    for (std::size_t i = 0; i < end; ++i) {
        const int cell = work_.nodeCell[at(path[i])];
        RouteStep step{cell % RouteMap::kWidth, cell / RouteMap::kWidth, {}};
        if (i == 0) {
            step.actions = std::move(pending);
            pending.clear();
        }
        steps_.push_back(std::move(step));
    }
}

// Step 6: whatever can be done where the leg ended: pick up an item (then the
// obstacle's goal becomes its control) or use a control (then it is resolved
// and leaves the open obstacles).
void RouteFinder::actAt(int current, std::vector<RouteAction>& pending) {
    Workspace& w = work_;
    std::size_t kept = 0;
    for (const int t : w.openList) {
        if (w.goalNode[at(t)] == current) {
            RouteTarget& target = w.targets[at(t)];
            RouteAction action;
            if (target.needsItem) {
                target.getPosition(RouteTarget::kItem, action.x, action.y);
                action.kind = RouteAction::kGetItem;
                target.needsItem = false;
                int gx = 0;
                int gy = 0;
                target.getGoalCell(gx, gy);
                w.goalNode[at(t)] = nodeAt(gx, gy);
            } else {
                target.getPosition(RouteTarget::kControl, action.x, action.y);
                action.kind = RouteAction::kUseControl;
                resolve(t);
            }
            pending.push_back(action);
        }
        if (w.open[at(t)] != 0) {
            w.openList[kept++] = t;
        }
    }
    w.openList.resize(kept);
}

bool RouteFinder::findRoute(const RouteMap& map, int x0, int y0, int x1, int y1) {
    steps_.clear();
    buildGraph(map);
    const int goalNode = nodeAt(x1, y1);
    int current = nodeAt(x0, y0);
    if (current == kNone || goalNode == kNone) {
        return false;
    }
    resetWorkspace();
    markReachable(current);
    placeTargets(map);
    std::vector<RouteAction> pending;  // actions for the first step of the next leg

    for (;;) {
        startLeg(current);
        // 1-2. The obstacles in the way.
        gatherObstacles(goalNode);
        // 3. The shortest way that crosses no closed obstacle.
        const int chosen = chooseGoal();
        if (chosen == kNone) {
            steps_.clear();
            return false;
        }
        tracePath(chosen);
        // 4-5. Walked up to the first armed trap.
        const std::size_t end = walkToFirstTrap();
        addLegSteps(end, pending);
        current = work_.path[end];
        // 6. What is done there.
        actAt(current, pending);
        // 7. Only a leg that ends on the goal finishes the route.
        if (current == goalNode) {
            const int cell = work_.nodeCell[at(current)];
            steps_.push_back(RouteStep{cell % RouteMap::kWidth, cell / RouteMap::kWidth, std::move(pending)});
            return true;
        }
    }
}

}  // namespace overseer
