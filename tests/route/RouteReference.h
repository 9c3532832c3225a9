/*
 * Walks a party from start to goal leg by leg, opening whatever shuts the way. findRoute numbers
 * the free cells as nodes through buildGraph, then repeats a breadth-first search from the current
 * node, picks a leg, and writes sprung traps, fetched items and used controls into its own copy of
 * the targets before it searches again. The target states thus steer every later leg. The steps
 * stay in the object until the next findRoute clears them, so a caller reads steps() before
 * searching again.
 */
#pragma once

// The route search as first written, kept for the tests as the measure of
// the finder: plain containers, one breadth-first search per pass from
// scratch, every path copied out. Slow and obviously in order; the finder
// must give exactly its steps and actions on every map.

#include <set>
#include <utility>
#include <vector>

#include "route/RouteFinder.h"
#include "route/RouteMap.h"

namespace overseer::testing {

class ReferenceRouteFinder {
public:
    const std::vector<RouteStep>& steps() const { return steps_; }

    // Returns false with no steps when either end is blocked or off the grid, or when every goal
    // lies behind a closed obstacle. The loop ends because each pass reaches the goal, springs a
    // trap or does at least one action, and a target only moves forward from armed to blocking to
    // resolved. With start equal to goal on a cell nothing shuts, the goal is the only step.
    bool findRoute(const RouteMap& map, int x0, int y0, int x1, int y1) {
        steps_.clear();
        buildGraph(map);
        const int start = nodeAt(x0, y0);
        const int goal = nodeAt(x1, y1);
        if (start < 0 || goal < 0) {
            return false;
        }
        // A copy, because springing a trap, fetching an item and using a control all write to it;
        // the caller's map keeps its targets as they were.
        std::vector<RouteTarget> targets = map.targets();
        // Indices into targets of obstacles found in the way and not yet resolved. The ascending
        // order of the set fixes the order of the goals and of the actions on one cell, so an
        // unordered container would change the answers.
        std::set<int> open;
        // Actions done at the end of a leg, kept until the step standing on that cell is written
        // by a later leg or at the goal.
        std::vector<RouteAction> pending;
        int s = start;
        for (;;) {
            // 1-2. Search toward the goal and the open obstacles' goals; the
            // closed obstacles on the way join them, until none joins.
            std::vector<int> goals;
            std::vector<std::vector<int>> paths;
            std::vector<int> blockingAt;
            for (;;) {
                // Index 0 is always the real goal and the open targets follow by number; the tie
                // rule in step 3 rests on this order.
                goals.assign(1, goal);
                for (const int t : open) {
                    int gx = 0, gy = 0;
                    targets[static_cast<std::size_t>(t)].getGoalCell(gx, gy);
                    goals.push_back(nodeAt(gx, gy));
                }
                // Closed obstacles do not stop this search, they are looked up on the finished
                // paths. So an obstacle on the path found is opened rather than walked round.
                paths = search(s, goals);
                blockingAt = lowestTargets(targets, RouteTarget::kBlocks, RouteTarget::kBlocking);
                const std::size_t before = open.size();
                for (const std::vector<int>& path : paths) {
                    for (const int n : path) {
                        // When two obstacles shut one cell, only the lower-numbered one joins now;
                        // the other shows up in a later pass, once the first is resolved.
                        const int t = blockingAt[static_cast<std::size_t>(n)];
                        if (t >= 0) {
                            open.insert(t);
                        }
                    }
                }
                // The set only grows here and cannot outgrow targets. An unchanged size means the
                // same goals, and so the same paths, would come out again.
                if (open.size() == before) {
                    break;
                }
            }
            // 3. The shortest path clear of closed obstacles; the earlier goal on ties.
            int chosen = -1;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const std::vector<int>& path = paths[i];
                if (path.empty()) {
                    continue;
                }
                bool clear = true;
                for (const int n : path) {
                    clear = clear && blockingAt[static_cast<std::size_t>(n)] < 0;
                }
                // The strict comparison keeps the first of two equal lengths, so the real goal
                // wins over an obstacle's goal, and a lower target number over a higher one.
                if (clear && (chosen < 0 || path.size() < paths[static_cast<std::size_t>(chosen)].size())) {
                    chosen = static_cast<int>(i);
                }
            }
            if (chosen < 0) {
                steps_.clear();
                return false;
            }
            const std::vector<int> path = paths[static_cast<std::size_t>(chosen)];
            // 4. Stop on the first armed trap, which shuts its obstacle.
            std::size_t j = path.size() - 1;
            const std::vector<int> trapAt = lowestTargets(targets, RouteTarget::kArmed, RouteTarget::kTrap);
            for (std::size_t i = 0; i < path.size(); ++i) {
                const int t = trapAt[static_cast<std::size_t>(path[i])];
                if (t >= 0) {
                    targets[static_cast<std::size_t>(t)].state = RouteTarget::kBlocks;
                    // Cutting the leg here forces a new search with the obstacle shut. On the
                    // leg's first cell j becomes 0, no step is written and the next pass starts
                    // from the same node, which is also how a second trap on this cell gets its
                    // turn.
                    j = i;
                    break;
                }
            }
            // 5. The leg's steps; the first carries the pending actions.
            for (std::size_t i = 0; i < j; ++i) {
                const std::size_t n = static_cast<std::size_t>(path[i]);
                RouteStep step{nodeX_[n], nodeY_[n], {}};
                if (i == 0) {
                    step.actions = pending;
                    pending.clear();
                }
                steps_.push_back(step);
            }
            s = path[j];
            const int sx = nodeX_[static_cast<std::size_t>(s)];
            const int sy = nodeY_[static_cast<std::size_t>(s)];
            // 6. What is done here.
            for (const int t : open) {
                RouteTarget& target = targets[static_cast<std::size_t>(t)];
                int gx = 0, gy = 0;
                target.getGoalCell(gx, gy);
                if (gx != sx || gy != sy) {
                    continue;
                }
                RouteAction action;
                // One action per target and pass: once the item is taken, getGoalCell leads to the
                // control, which a later pass visits even if it is used from this same cell.
                if (target.needsItem) {
                    target.getPosition(RouteTarget::kItem, action.x, action.y);
                    action.kind = RouteAction::kGetItem;
                    target.needsItem = false;
                } else {
                    target.getPosition(RouteTarget::kControl, action.x, action.y);
                    action.kind = RouteAction::kUseControl;
                    target.state = RouteTarget::kResolved;
                }
                pending.push_back(action);
            }
            // Resolved targets leave the set so that their goal cells are no longer searched for;
            // one that only had its item fetched stays.
            for (auto it = open.begin(); it != open.end();) {
                it = targets[static_cast<std::size_t>(*it)].state == RouteTarget::kResolved ? open.erase(it) : ++it;
            }
            // 7.
            if (s == goal) {
                steps_.push_back(RouteStep{sx, sy, pending});
                return true;
            }
        }
    }

private:
    // The result −1 covers both off the grid and blocked, so callers may probe x + 1 or y + 1 at
    // the edge without a check of their own.
    int nodeAt(int x, int y) const {
        return RouteMap::isOnGrid(x, y) ? cellToNode_[static_cast<std::size_t>(y * RouteMap::kWidth + x)] : -1;
    }

    void buildGraph(const RouteMap& map) {
        cellToNode_.assign(RouteMap::kCellCount, -1);
        nodeX_.clear();
        nodeY_.clear();
        for (std::vector<int>& list : neighbours_) list.clear();  // keeps their room for the next map
        std::size_t count = 0;
        for (int y = 0; y < RouteMap::kHeight; ++y) {
            for (int x = 0; x < RouteMap::kWidth; ++x) {
                if (map.isBlocked(x, y) == 0) {
                    cellToNode_[static_cast<std::size_t>(y * RouteMap::kWidth + x)] = static_cast<int>(nodeX_.size());
                    nodeX_.push_back(x);
                    nodeY_.push_back(y);
                    ++count;
                }
            }
        }
        // The list never shrinks, so after a larger map it holds more entries than there are
        // nodes; the surplus ones are empty.
        if (neighbours_.size() < count) neighbours_.resize(count);
        auto join = [&](int a, int b) {
            neighbours_[static_cast<std::size_t>(a)].push_back(b);
            neighbours_[static_cast<std::size_t>(b)].push_back(a);
        };
        // Right, then lower neighbour of each cell in scan order: every list
        // comes out up, left, right, down.
        for (int y = 0; y < RouteMap::kHeight; ++y) {
            for (int x = 0; x < RouteMap::kWidth; ++x) {
                const int n = nodeAt(x, y);
                if (n < 0) {
                    continue;
                }
                // For cell (5,3) the edge from (5,2) was joined first, then the one from (4,3),
                // then its own right and lower ones. The search visits neighbours in list order,
                // so this order helps settle which of several equally short paths is found.
                if (nodeAt(x + 1, y) >= 0) join(n, nodeAt(x + 1, y));
                if (nodeAt(x, y + 1) >= 0) join(n, nodeAt(x, y + 1));
            }
        }
        // Links work both ways and come last in each list. One with an end that is blocked or off
        // the grid is dropped.
        for (const MapLink& l : map.links()) {
            const int a = nodeAt(l.x1, l.y1);
            const int b = nodeAt(l.x2, l.y2);
            if (a >= 0 && b >= 0) join(a, b);
        }
    }

    // For each node, the lowest-numbered target in the given state whose
    // position k leads there (the blocking cell itself, any other at its
    // approach cell), or −1.
    std::vector<int> lowestTargets(const std::vector<RouteTarget>& targets, int state, int k) const {
        std::vector<int> lowest(nodeX_.size(), -1);
        // Counting down lets the lower number overwrite the higher: of targets 5 and 2 on one
        // cell, 5 is written first and 2 stays.
        for (std::size_t t = targets.size(); t-- > 0;) {
            if (targets[t].state != state) continue;
            int x = 0, y = 0;
            if (k == RouteTarget::kBlocking) {
                targets[t].getPosition(k, x, y);
            } else {
                targets[t].getApproachCell(k, x, y);
            }
            if (nodeAt(x, y) >= 0) lowest[static_cast<std::size_t>(nodeAt(x, y))] = static_cast<int>(t);
        }
        return lowest;
    }

    // Level by level from start until every goal has been taken off the
    // frontier; the path to each goal (empty when not reached).
    std::vector<std::vector<int>> search(int start, const std::vector<int>& goals) {
        const std::size_t count = nodeX_.size();
        std::vector<int> dist(count, -1);
        std::vector<int> pred(count, -1);
        dist[static_cast<std::size_t>(start)] = 0;
        std::vector<int> frontier{start};
        std::set<int> pendingGoals(goals.begin(), goals.end());
        int level = 1;
        bool on = true;
        while (on) {
            std::vector<int> next;
            for (std::size_t i = 0; i < frontier.size() && on; ++i) {
                const int u = frontier[i];
                // A goal of −1 never comes off, so the search then runs until the frontier is
                // empty. Repeated goals count once in the set, yet each gets its own path below.
                if (pendingGoals.erase(u) != 0 && pendingGoals.empty()) {
                    on = false;
                }
                for (const int v : neighbours_[static_cast<std::size_t>(u)]) {
                    // The first discovery fixes distance and predecessor for good, so stopping
                    // early cannot change the path to a goal already reached.
                    if (dist[static_cast<std::size_t>(v)] == -1) {
                        dist[static_cast<std::size_t>(v)] = level;
                        pred[static_cast<std::size_t>(v)] = u;
                        next.push_back(v);
                    }
                }
            }
            if (on && next.empty()) {
                on = false;
            }
            frontier = std::move(next);
            ++level;
        }
        std::vector<std::vector<int>> paths(goals.size());
        for (std::size_t i = 0; i < goals.size(); ++i) {
            const int g = goals[i];
            if (g < 0 || dist[static_cast<std::size_t>(g)] < 0) continue;
            paths[i].resize(static_cast<std::size_t>(dist[static_cast<std::size_t>(g)]) + 1);
            int n = g;
            // Filled from the goal backwards: a distance of 3 gives four nodes, k running from 3
            // to 0. The start's predecessor is −1, but it is fetched only after k = 0, when the
            // loop ends before using it.
            for (std::size_t k = paths[i].size(); k-- > 0; n = pred[static_cast<std::size_t>(n)]) {
                paths[i][k] = n;
            }
        }
        return paths;
    }

    std::vector<int> cellToNode_;
    std::vector<int> nodeX_;
    std::vector<int> nodeY_;
    std::vector<std::vector<int>> neighbours_;
    std::vector<RouteStep> steps_;
};

}  // namespace overseer::testing
