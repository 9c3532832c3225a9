// The route on the map: a green line through the cell centres, one lane
// per pass over the same cells, dots where something is to be done, and a
// white frame around the target cell.
#include <cstdlib>

#include "views/maze/GuiMaze.h"
#include "views/maze/MazeColours.h"

namespace overseer {

namespace {

bool onMap(int x, int y) { return x >= 0 && x < GuiMaze::kMapColumns && y >= 0 && y < GuiMaze::kMapRows; }

int markX(const RouteMark& m) { return GuiMaze::kCellSize * m.x + 2 * m.lane + 8; }
int markY(const RouteMark& m) { return GuiMaze::kCellSize * m.y + 2 * m.lane + 8; }

}  // namespace

void GuiMaze::showRoute(int fromX, int fromY, int toX, int toY) {
    routeLines.clear();
    routeDots.clear();
    // The party's position comes straight from the game: off the grid it
    // has no cell in the route map.
    if (!onMap(fromX, fromY) || !onMap(toX, toY)) return;
    if (routeMap.isBlocked(fromX, fromY) || routeMap.isBlocked(toX, toY)) return;
    routeFinder.clear();
    if (!routeFinder.findRoute(routeMap, fromX, fromY, toX, toY)) return;
    std::vector<RouteMark> marks;
    const int n = buildRouteMarks(marks);
    addRouteLines(marks, n);
    addRouteDots(marks);
}

// A pass ends when the route comes back to a cell it already used in the
// current pass. Returns how many marks the line covers: all of them, or
// with "Full path" off those before the second return.
int GuiMaze::buildRouteMarks(std::vector<RouteMark>& marks) {
    marks.clear();
    std::vector<int> passOfCell(kMapColumns * kMapRows, -1);
    int pass = 0;
    bool counting = true;
    const int steps = routeFinder.stepCount();
    int cut = steps;
    int passAtCut = 0;
    for (int j = 0; j < steps; ++j) {
        const RouteStep& s = routeFinder.step(j);
        const bool inGrid = onMap(s.x, s.y);
        const int cell = inGrid ? s.y * kMapColumns + s.x : -1;
        if (inGrid && passOfCell[cell] == pass) {
            ++pass;
            if (counting) {
                passAtCut = pass;
                if (!fullPath && pass >= 2) {
                    cut = j;
                    counting = false;
                }
            }
        }
        if (inGrid) passOfCell[cell] = pass;
        marks.push_back(RouteMark{s.x, s.y, pass, !s.actions.empty()});
    }
    const int shift = passAtCut / 2;
    if (shift > 0)
        for (RouteMark& m : marks) m.lane -= shift;
    return cut;
}

void GuiMaze::addRouteLines(const std::vector<RouteMark>& marks, int n) {
    const Colour green = rgba(0, 255, 0, 255);
    auto segment = [&](int x0, int y0, int x1, int y1) {
        AxisLine line;
        line.setEnds(x0, y0, x1, y1);
        line.setColour(green);
        routeLines.push_back(line);
    };
    bool hasPrevious = false;
    int prevX = 0;
    int prevY = 0;
    int prevLane = 0;
    int prevPx = 0;
    int prevPy = 0;
    for (int i = 0; i < n && i < static_cast<int>(marks.size()); ++i) {
        const RouteMark& m = marks[i];
        const int px = markX(m);
        const int py = markY(m);
        // Marks further apart are a jump between levels: no line.
        if (hasPrevious && std::abs(m.x - prevX) + std::abs(m.y - prevY) <= 1) {
            if (m.lane == prevLane) {
                segment(prevPx, prevPy, px, py);
            } else if (m.x == prevX) {
                segment(prevPx, prevPy, px, prevPy);
                segment(px, prevPy, px, py);
            } else {
                segment(prevPx, prevPy, prevPx, py);
                segment(prevPx, py, px, py);
            }
        }
        hasPrevious = true;
        prevX = m.x;
        prevY = m.y;
        prevLane = m.lane;
        prevPx = px;
        prevPy = py;
    }
}

void GuiMaze::addRouteDots(const std::vector<RouteMark>& marks) {
    const Colour translucentGreen = rgba(0, 255, 0, 128);
    for (const RouteMark& m : marks) {
        if (!m.hasActions) continue;
        FilledRect dot;
        dot.setRect(kCellSize * m.x + 4, kCellSize * m.y + 4, 8, 8);
        dot.setColour(translucentGreen);
        routeDots.push_back(dot);
    }
}

void GuiMaze::placeTargetMarker() {
    if (targetX < 0) return;
    targetMarker.setRect(kCellSize * targetX - 1, kCellSize * targetY - 1, kCellSize + 1, kCellSize + 1);
    targetMarker.setColour(rgba(255, 255, 255, 255));
}

}  // namespace overseer
