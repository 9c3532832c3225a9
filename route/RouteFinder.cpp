#include "route/RouteFinder.h"

#include <array>
#include <cstddef>
#include <set>
#include <utility>

namespace overseer {

namespace {

constexpr int kNone = -1;

// One free cell of the map. Its neighbours are listed up, left, right, down,
// then the far ends of its links: the breadth-first search tries them in
// this order, which decides between equally short paths.
struct NavNode {
    int x = 0;
    int y = 0;
    std::vector<int> neighbours;
    int dist = kNone;
    int pred = kNone;
};

using Path = std::vector<int>;

// The free cells of a RouteMap, numbered row by row, with their steps and
// links. Built for one search and thrown away after it.
class NavGraph {
public:
    explicit NavGraph(const RouteMap& map) {
        cellToNode_.fill(kNone);
        for (int y = 0; y < RouteMap::kHeight; ++y) {
            for (int x = 0; x < RouteMap::kWidth; ++x) {
                if (map.isBlocked(x, y) == 0) {
                    cellToNode_[cellIndex(x, y)] = static_cast<int>(nodes_.size());
                    nodes_.push_back(NavNode{x, y, {}, kNone, kNone});
                }
            }
        }
        // Right then down from each cell in scan order: a node thus hears of
        // its upper neighbour first, then its left one, then its own right
        // and lower ones.
        for (int y = 0; y < RouteMap::kHeight; ++y) {
            for (int x = 0; x < RouteMap::kWidth; ++x) {
                const int n = nodeAt(x, y);
                if (n == kNone) {
                    continue;
                }
                connect(n, nodeAt(x + 1, y));
                connect(n, nodeAt(x, y + 1));
            }
        }
        // A link with an end off the grid or on a blocked cell leads nowhere.
        for (const MapLink& link : map.links()) {
            connect(nodeAt(link.x1, link.y1), nodeAt(link.x2, link.y2));
        }
    }

    static int cellIndex(int x, int y) { return y * RouteMap::kWidth + x; }

    int nodeAt(int x, int y) const { return RouteMap::isOnGrid(x, y) ? cellToNode_[cellIndex(x, y)] : kNone; }
    const NavNode& node(int n) const { return nodes_[static_cast<std::size_t>(n)]; }

    // Breadth-first search from start toward every node of goals (kNone is
    // never found). Stops once every goal has been reached. The result is
    // aligned with goals: the shortest path start..goal, or empty.
    std::vector<Path> search(int start, const std::vector<int>& goals) {
        for (NavNode& n : nodes_) {
            n.dist = kNone;
            n.pred = kNone;
        }
        nodes_[static_cast<std::size_t>(start)].dist = 0;
        std::vector<int> frontier{start};
        std::vector<int> next;
        int level = 1;
        std::set<int> pending(goals.begin(), goals.end());
        bool searching = true;
        while (searching) {
            next.clear();
            for (const int u : frontier) {
                const bool lastGoal = pending.erase(u) > 0 && pending.empty();
                NavNode& from = nodes_[static_cast<std::size_t>(u)];
                for (const int v : from.neighbours) {
                    NavNode& to = nodes_[static_cast<std::size_t>(v)];
                    if (to.dist == kNone) {
                        to.dist = level;
                        to.pred = u;
                        next.push_back(v);
                    }
                }
                if (lastGoal) {
                    searching = false;
                    break;
                }
            }
            if (searching && next.empty()) {
                searching = false;
            }
            frontier.swap(next);
            ++level;
        }

        std::vector<Path> paths(goals.size());
        for (std::size_t k = 0; k < goals.size(); ++k) {
            const int goal = goals[k];
            if (goal == kNone || node(goal).dist == kNone) {
                continue;
            }
            Path& path = paths[k];
            path.resize(static_cast<std::size_t>(node(goal).dist) + 1);
            int n = goal;
            for (std::size_t i = path.size(); i-- > 0;) {
                path[i] = n;
                n = node(n).pred;
            }
        }
        return paths;
    }

private:
    void connect(int a, int b) {
        if (a == kNone || b == kNone) {
            return;
        }
        nodes_[static_cast<std::size_t>(a)].neighbours.push_back(b);
        nodes_[static_cast<std::size_t>(b)].neighbours.push_back(a);
    }

    std::vector<NavNode> nodes_;
    std::array<int, RouteMap::kCellCount> cellToNode_{};
};

// For each cell, the lowest-numbered target in the given state whose
// position k leads there, or kNone. A blocking cell is where it stands; any
// other position is reached at its approach cell.
std::array<int, RouteMap::kCellCount> targetsAt(const std::vector<RouteTarget>& targets, int state, int k) {
    std::array<int, RouteMap::kCellCount> at{};
    at.fill(kNone);
    for (std::size_t t = targets.size(); t-- > 0;) {
        if (targets[t].state != state) {
            continue;
        }
        int x = 0;
        int y = 0;
        if (k == RouteTarget::kBlocking) {
            targets[t].getPosition(k, x, y);
        } else {
            targets[t].getApproachCell(k, x, y);
        }
        if (RouteMap::isOnGrid(x, y)) {
            at[static_cast<std::size_t>(NavGraph::cellIndex(x, y))] = static_cast<int>(t);
        }
    }
    return at;
}

}  // namespace

bool RouteFinder::findRoute(const RouteMap& map, int x0, int y0, int x1, int y1) {
    steps_.clear();
    NavGraph graph(map);
    const int goalNode = graph.nodeAt(x1, y1);
    int current = graph.nodeAt(x0, y0);
    if (current == kNone || goalNode == kNone) {
        return false;
    }

    // The search opens, arms and satisfies targets on its own copies only.
    std::vector<RouteTarget> targets = map.targets();
    std::set<int> open;                 // obstacles met on the way, still to be dealt with
    std::vector<RouteAction> pending;   // actions for the first step of the next leg

    for (;;) {
        // 1-2. Search toward the goal and the goals of the open obstacles;
        // every closed obstacle that a path crosses joins them, and the
        // search runs again until no path brings in another one.
        std::vector<int> goals;
        std::vector<Path> paths;
        std::array<int, RouteMap::kCellCount> blockingAt{};
        for (;;) {
            goals.assign(1, goalNode);
            for (const int t : open) {
                int gx = 0;
                int gy = 0;
                targets[static_cast<std::size_t>(t)].getGoalCell(gx, gy);
                goals.push_back(graph.nodeAt(gx, gy));
            }
            paths = graph.search(current, goals);
            blockingAt = targetsAt(targets, RouteTarget::kBlocks, RouteTarget::kBlocking);
            const std::size_t before = open.size();
            for (const Path& path : paths) {
                for (const int n : path) {
                    const int t = blockingAt[static_cast<std::size_t>(NavGraph::cellIndex(graph.node(n).x, graph.node(n).y))];
                    if (t != kNone) {
                        open.insert(t);
                    }
                }
            }
            if (open.size() == before) {
                break;
            }
        }

        // 3. The shortest path that crosses no closed obstacle; on equal
        // length the earlier goal: the goal itself, then lower targets.
        const Path* chosen = nullptr;
        for (const Path& path : paths) {
            if (path.empty() || (chosen != nullptr && path.size() >= chosen->size())) {
                continue;
            }
            bool crosses = false;
            for (const int n : path) {
                if (blockingAt[static_cast<std::size_t>(NavGraph::cellIndex(graph.node(n).x, graph.node(n).y))] != kNone) {
                    crosses = true;
                    break;
                }
            }
            if (!crosses) {
                chosen = &path;
            }
        }
        if (chosen == nullptr) {
            steps_.clear();
            return false;
        }

        // 4. Walk it, but stop on the first armed trap: from there on its
        // obstacle blocks.
        const Path& path = *chosen;
        std::size_t end = path.size() - 1;
        const std::array<int, RouteMap::kCellCount> trapAt = targetsAt(targets, RouteTarget::kArmed, RouteTarget::kTrap);
        for (std::size_t i = 0; i < path.size(); ++i) {
            const NavNode& n = graph.node(path[i]);
            const int t = trapAt[static_cast<std::size_t>(NavGraph::cellIndex(n.x, n.y))];
            if (t != kNone) {
                targets[static_cast<std::size_t>(t)].state = RouteTarget::kBlocks;
                end = i;
                break;
            }
        }

        // 5. The leg's cells up to (not including) where it ends; that cell
        // opens the next leg, or closes the route.
        for (std::size_t i = 0; i < end; ++i) {
            const NavNode& n = graph.node(path[i]);
            RouteStep step{n.x, n.y, {}};
            if (i == 0) {
                step.actions = std::move(pending);
                pending.clear();
            }
            steps_.push_back(std::move(step));
        }
        current = path[end];
        const NavNode& here = graph.node(current);

        // 6. Whatever can be done here: pick up an item (then the obstacle's
        // goal becomes its control) or use a control (then it is resolved).
        for (const int t : open) {
            RouteTarget& target = targets[static_cast<std::size_t>(t)];
            int gx = 0;
            int gy = 0;
            target.getGoalCell(gx, gy);
            if (gx != here.x || gy != here.y) {
                continue;
            }
            RouteAction action;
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
        std::erase_if(open, [&](int t) { return targets[static_cast<std::size_t>(t)].state == RouteTarget::kResolved; });

        // 7. Only a leg that ends on the goal finishes the route.
        if (current == goalNode) {
            steps_.push_back(RouteStep{here.x, here.y, std::move(pending)});
            return true;
        }
    }
}

}  // namespace overseer
