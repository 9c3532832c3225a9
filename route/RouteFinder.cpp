#include "route/RouteFinder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>
#include <utility>

namespace overseer {

namespace {

constexpr int kNone = -1;

int cellIndex(int x, int y) { return y * RouteMap::kWidth + x; }

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// For each cell, the lowest-numbered target in the given state whose
// position k leads there, or kNone. A blocking cell is where it stands; any
// other position is reached at its approach cell.
void targetsAt(std::array<int, RouteMap::kCellCount>& where, const std::vector<RouteTarget>& targets, int state,
               int k) {
    where.fill(kNone);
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
            where[at(cellIndex(x, y))] = static_cast<int>(t);
        }
    }
}

}  // namespace

// The graph and its searches, over the finder's workspace. The free cells
// of the map are its nodes, numbered row by row. A node's neighbours are
// listed up, left, right, down, then the far ends of its links in the map's
// order: the breadth-first search tries them in this order, which decides
// between equally short paths.
class RouteFinderGraph {
public:
    RouteFinderGraph(const RouteMap& map, std::vector<int>& cellToNode, std::vector<int>& nodeCell,
                     std::vector<int>& edgeStart, std::vector<int>& edges, std::vector<int>& cursor)
        : cellToNode_(cellToNode), nodeCell_(nodeCell) {
        cellToNode.assign(RouteMap::kCellCount, kNone);
        nodeCell.clear();
        for (int y = 0; y < RouteMap::kHeight; ++y) {
            for (int x = 0; x < RouteMap::kWidth; ++x) {
                if (map.isBlocked(x, y) == 0) {
                    cellToNode[at(cellIndex(x, y))] = static_cast<int>(nodeCell.size());
                    nodeCell.push_back(cellIndex(x, y));
                }
            }
        }
        const int count = static_cast<int>(nodeCell.size());
        // Count, then lay out: grid neighbours first, links after them.
        cursor.assign(at(count), 0);
        for (int n = 0; n < count; ++n) {
            const int x = nodeX(n);
            const int y = nodeY(n);
            cursor[at(n)] = (nodeAt(x, y - 1) != kNone) + (nodeAt(x - 1, y) != kNone) + (nodeAt(x + 1, y) != kNone) +
                            (nodeAt(x, y + 1) != kNone);
        }
        // A link with an end off the grid or on a blocked cell leads nowhere.
        for (const MapLink& link : map.links()) {
            const int a = nodeAt(link.x1, link.y1);
            const int b = nodeAt(link.x2, link.y2);
            if (a != kNone && b != kNone) {
                ++cursor[at(a)];
                ++cursor[at(b)];
            }
        }
        edgeStart.assign(at(count) + 1, 0);
        for (int n = 0; n < count; ++n) {
            edgeStart[at(n) + 1] = edgeStart[at(n)] + cursor[at(n)];
        }
        edges.assign(at(edgeStart[at(count)]), kNone);
        for (int n = 0; n < count; ++n) {
            const int x = nodeX(n);
            const int y = nodeY(n);
            int e = edgeStart[at(n)];
            for (const int m : {nodeAt(x, y - 1), nodeAt(x - 1, y), nodeAt(x + 1, y), nodeAt(x, y + 1)}) {
                if (m != kNone) {
                    edges[at(e++)] = m;
                }
            }
            cursor[at(n)] = e;
        }
        for (const MapLink& link : map.links()) {
            const int a = nodeAt(link.x1, link.y1);
            const int b = nodeAt(link.x2, link.y2);
            if (a != kNone && b != kNone) {
                edges[at(cursor[at(a)]++)] = b;
                edges[at(cursor[at(b)]++)] = a;
            }
        }
    }

    int count() const { return static_cast<int>(nodeCell_.size()); }
    int nodeAt(int x, int y) const { return RouteMap::isOnGrid(x, y) ? cellToNode_[at(cellIndex(x, y))] : kNone; }
    int nodeCell(int n) const { return nodeCell_[at(n)]; }
    int nodeX(int n) const { return nodeCell_[at(n)] % RouteMap::kWidth; }
    int nodeY(int n) const { return nodeCell_[at(n)] / RouteMap::kWidth; }

private:
    const std::vector<int>& cellToNode_;
    const std::vector<int>& nodeCell_;
};

bool RouteFinder::findRoute(const RouteMap& map, int x0, int y0, int x1, int y1) {
    steps_.clear();
    Workspace& w = work_;
    const RouteFinderGraph graph(map, w.cellToNode, w.nodeCell, w.edgeStart, w.edges, w.queue);
    const int goalNode = graph.nodeAt(x1, y1);
    int current = graph.nodeAt(x0, y0);
    if (current == kNone || goalNode == kNone) {
        return false;
    }
    const std::size_t count = at(graph.count());
    w.dist.assign(count, kNone);
    w.pred.assign(count, kNone);
    w.queue.assign(count, kNone);
    w.goalMark.assign(count, 0);
    w.seenMark.assign(count, 0);
    w.crossMark.assign(count, 0);
    w.crosses.assign(count, 0);
    w.searchNumber = 0;

    // Breadth-first search from start toward every node of goals (kNone is
    // never found): fills dist and pred, and stops once every goal has been
    // reached. The way to a goal is then the chain of preds back to start.
    auto search = [&](int start, const std::vector<int>& goals) {
        const int number = ++w.searchNumber;
        std::fill(w.dist.begin(), w.dist.end(), kNone);
        int pending = 0;
        bool unreachableGoal = false;
        for (const int g : goals) {
            if (g == kNone) {
                unreachableGoal = true;
            } else if (w.goalMark[at(g)] != number) {
                w.goalMark[at(g)] = number;
                ++pending;
            }
        }
        int head = 0;
        int tail = 0;
        w.dist[at(start)] = 0;
        w.pred[at(start)] = kNone;
        w.queue[at(tail++)] = start;
        while (head < tail) {
            const int u = w.queue[at(head++)];
            bool lastGoal = false;
            if (w.goalMark[at(u)] == number) {
                w.goalMark[at(u)] = 0;
                lastGoal = --pending == 0 && !unreachableGoal;
            }
            const int next = w.dist[at(u)] + 1;
            for (int e = w.edgeStart[at(u)]; e < w.edgeStart[at(u) + 1]; ++e) {
                const int v = w.edges[at(e)];
                if (w.dist[at(v)] == kNone) {
                    w.dist[at(v)] = next;
                    w.pred[at(v)] = u;
                    w.queue[at(tail++)] = v;
                }
            }
            if (lastGoal) {
                break;
            }
        }
    };
    auto found = [&](int goal) { return goal != kNone && w.dist[at(goal)] != kNone; };

    // The search opens, arms and satisfies targets on its own copies only.
    std::vector<RouteTarget> targets = map.targets();
    std::set<int> open;                 // obstacles met on the way, still to be dealt with
    std::vector<RouteAction> pending;   // actions for the first step of the next leg
    std::vector<int> goals;
    std::array<int, RouteMap::kCellCount> blockingAt{};
    std::array<int, RouteMap::kCellCount> trapAt{};

    // Whether the way from the last search's start to node n crosses a
    // closed obstacle (the start and n included), remembered per search.
    auto crossesClosed = [&](int n) {
        const int number = w.searchNumber;
        int depth = 0;
        bool crosses = false;   // beyond the start: nothing
        for (;;) {
            if (w.crossMark[at(n)] == number) {
                crosses = w.crosses[at(n)] != 0;
                break;
            }
            w.queue[at(depth++)] = n;
            if (w.dist[at(n)] == 0) {
                break;
            }
            n = w.pred[at(n)];
        }
        while (depth > 0) {
            const int m = w.queue[at(--depth)];
            crosses = crosses || blockingAt[at(graph.nodeCell(m))] != kNone;
            w.crossMark[at(m)] = number;
            w.crosses[at(m)] = crosses ? 1 : 0;
        }
        return crosses;
    };

    for (;;) {
        // 1-2. Search toward the goal and the goals of the open obstacles;
        // every closed obstacle that a way crosses joins them, and the
        // search runs again until no way brings in another one.
        for (;;) {
            goals.assign(1, goalNode);
            for (const int t : open) {
                int gx = 0;
                int gy = 0;
                targets[at(t)].getGoalCell(gx, gy);
                goals.push_back(graph.nodeAt(gx, gy));
            }
            search(current, goals);
            targetsAt(blockingAt, targets, RouteTarget::kBlocks, RouteTarget::kBlocking);
            const std::size_t before = open.size();
            // Ways share their beginnings: each node is looked at once.
            for (const int g : goals) {
                if (!found(g)) {
                    continue;
                }
                for (int n = g; w.seenMark[at(n)] != w.searchNumber; n = w.pred[at(n)]) {
                    w.seenMark[at(n)] = w.searchNumber;
                    const int t = blockingAt[at(graph.nodeCell(n))];
                    if (t != kNone) {
                        open.insert(t);
                    }
                    if (w.dist[at(n)] == 0) {
                        break;
                    }
                }
            }
            if (open.size() == before) {
                break;
            }
        }

        // 3. The shortest way that crosses no closed obstacle; on equal
        // length the earlier goal: the goal itself, then lower targets.
        int chosen = kNone;
        for (const int g : goals) {
            if (!found(g) || (chosen != kNone && w.dist[at(g)] >= w.dist[at(chosen)])) {
                continue;
            }
            if (!crossesClosed(g)) {
                chosen = g;
            }
        }
        if (chosen == kNone) {
            steps_.clear();
            return false;
        }
        std::vector<int>& path = w.path;
        path.resize(at(w.dist[at(chosen)]) + 1);
        for (int n = chosen, i = static_cast<int>(path.size()); i-- > 0; n = w.pred[at(n)]) {
            path[at(i)] = n;
        }

        // 4. Walk it, but stop on the first armed trap: from there on its
        // obstacle blocks.
        std::size_t end = path.size() - 1;
        targetsAt(trapAt, targets, RouteTarget::kArmed, RouteTarget::kTrap);
        for (std::size_t i = 0; i < path.size(); ++i) {
            const int t = trapAt[at(graph.nodeCell(path[i]))];
            if (t != kNone) {
                targets[at(t)].state = RouteTarget::kBlocks;
                end = i;
                break;
            }
        }

        // 5. The leg's cells up to (not including) where it ends; that cell
        // opens the next leg, or closes the route.
        for (std::size_t i = 0; i < end; ++i) {
            RouteStep step{graph.nodeX(path[i]), graph.nodeY(path[i]), {}};
            if (i == 0) {
                step.actions = std::move(pending);
                pending.clear();
            }
            steps_.push_back(std::move(step));
        }
        current = path[end];
        const int hereX = graph.nodeX(current);
        const int hereY = graph.nodeY(current);

        // 6. Whatever can be done here: pick up an item (then the obstacle's
        // goal becomes its control) or use a control (then it is resolved).
        for (const int t : open) {
            RouteTarget& target = targets[at(t)];
            int gx = 0;
            int gy = 0;
            target.getGoalCell(gx, gy);
            if (gx != hereX || gy != hereY) {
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
        std::erase_if(open, [&](int t) { return targets[at(t)].state == RouteTarget::kResolved; });

        // 7. Only a leg that ends on the goal finishes the route.
        if (current == goalNode) {
            steps_.push_back(RouteStep{hereX, hereY, std::move(pending)});
            return true;
        }
    }
}

}  // namespace overseer
