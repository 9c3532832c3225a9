/*
 * Gathers the live state of the game, the map and the monitor into one JSON object and turns it
 * into text. stateAccount reads each object through its getters and leaves the nested parts to
 * small helpers, one per kind of value. The JSON type keeps keys in the order they are inserted,
 * so the order of the assignments is the order of the output.
 */
#include "serve/StateAccount.h"

#include <string>

#include "route/RouteFinder.h"
#include "route/RouteMap.h"

namespace overseer {

namespace {

using Json = nlohmann::ordered_json;

// The leading 1 or 0 tells vertical from horizontal; the start and length follow.
Json lineJson(const AxisLine& line) {
    return Json::array({line.vertical() ? 1 : 0, line.x(), line.y(), line.length()});
}

Json rectJson(const FilledRect& rect) { return Json::array({rect.x(), rect.y(), rect.width(), rect.height()}); }

Json routeMapJson(const RouteMap& map) {
    Json blocked = Json::array();
    // One string per map row keeps the grid compact: character x of string y is '1' when that cell
    // is blocked.
    for (int y = 0; y < GuiMaze::kMapRows; ++y) {
        std::string row;
        for (int x = 0; x < GuiMaze::kMapColumns; ++x) row += map.isBlocked(x, y) ? '1' : '0';
        blocked.push_back(row);
    }
    Json links = Json::array();
    for (const MapLink& link : map.links()) links.push_back(Json::array({link.x1, link.y1, link.x2, link.y2}));
    Json targets = Json::array();
    for (const RouteTarget& target : map.targets()) {
        Json positions = Json::array();
        for (int k = 0; k < RouteTarget::kPositionCount; ++k) {
            int x = -1;
            int y = -1;
            // A position that is not set is written as -1, -1 and keeps its place in the list,
            // because the page tells the positions' roles apart by index and tests for a
            // coordinate below zero.
            if (target.hasPosition(k))
                target.getPosition(k, x, y);
            else
                x = y = -1;
            positions.push_back(Json::array({x, y, target.getDir(k)}));
        }
        targets.push_back(Json{{"state", target.state}, {"needsItem", target.needsItem}, {"positions", positions}});
    }
    return Json{{"blocked", blocked}, {"links", links}, {"targets", targets}};
}

// Steps keep the finder's order; a step with nothing to do there still has an empty actions list.
Json routeJson(const RouteFinder& finder) {
    Json route = Json::array();
    for (int i = 0; i < finder.stepCount(); ++i) {
        const RouteStep& step = finder.step(i);
        Json actions = Json::array();
        for (const RouteAction& action : step.actions)
            actions.push_back(Json{{"x", action.x}, {"y", action.y}, {"kind", action.kind}});
        route.push_back(Json{{"x", step.x}, {"y", step.y}, {"actions", actions}});
    }
    return route;
}

// The cells form one flat list, row by row, so each empty cell must still add its empty list or
// all later ones would shift. The page looks a cell up as y * 64 + x: cell 3, 2 is entry 131.
Json cellsJson(const GuiMaze& maze) {
    Json cells = Json::array();
    for (int y = 0; y < GuiMaze::kMapRows; ++y) {
        for (int x = 0; x < GuiMaze::kMapColumns; ++x) {
            Json list = Json::array();
            // Each sprite is a pair of icon number and rotation; the mask folds the quarter turns
            // into 0 to 3, so 5 becomes 1.
            for (const Sprite& sprite : maze.cellList(x, y))
                list.push_back(Json::array({maze.iconIndex(sprite), sprite.quarterTurns() & 3}));
            cells.push_back(list);
        }
    }
    return cells;
}

Json pointsJson(const SmoothPolygon& polygon) {
    Json points = Json::array();
    for (const PointF& p : polygon.points()) points.push_back(Json::array({p.x, p.y}));
    return points;
}

Json monitorJson(const GuiMonitor& monitor) {
    Json labels = Json::array();
    for (int i = 0; i < GuiMonitor::kActionLabelCount; ++i) labels.push_back(monitor.getActionLabel(i).text());
    return Json{{"showRoute", monitor.isRouteShown()},
                {"stepArrow", pointsJson(monitor.getStepArrow())},
                {"showActionArrow", monitor.isActionArrowShown()},
                {"actionArrow", pointsJson(monitor.getActionArrow())},
                {"actionLabels", labels},
                {"codeBox", monitor.getCodeBox().value()},
                {"keyLines", monitor.getKeyLines().value()},
                {"keySquares", monitor.getKeySquares().value()},
                {"planet", monitor.getPlanetLabel().text()}};
}

}  // namespace

// Takes no lock, so the caller must keep the three objects from changing meanwhile for the parts
// to agree with each other.
Json stateAccount(const GameState& game, GuiMaze& maze, const GuiMonitor& monitor) {
    Json out;
    // Start at -1 so that a position the call does not write reads as none.
    int px = -1;
    int py = -1;
    game.getPartyPosition(px, py);
    out["gameRunning"] = game.isGameRunning();
    out["locationKind"] = maze.getLocationKind();
    out["mission"] = game.getMission();
    out["planet"] = game.getPlanet();
    out["score"] = game.getScore();
    out["baseMode"] = game.getBaseMode();
    out["party"] = Json{{"x", px}, {"y", py}, {"facing", game.getPartyFacing()}};
    out["mapShown"] = maze.isMapShown();
    out["routeMap"] = routeMapJson(maze.getRouteMap());
    // The route finder is dereferenced untested, so the maze must have one.
    out["route"] = routeJson(*maze.getRouteFinder());
    out["cells"] = cellsJson(maze);
    Json lines = Json::array();
    for (const AxisLine& line : maze.getRouteLines()) lines.push_back(lineJson(line));
    out["routeLines"] = lines;
    Json dots = Json::array();
    for (const FilledRect& dot : maze.getRouteDots()) dots.push_back(rectJson(dot));
    out["routeDots"] = dots;
    int tx = 0;
    int ty = 0;
    int tw = 0;
    int th = 0;
    // Without a marker the key is still written, as null, so readers can count on it being there.
    if (maze.getTargetMarkerRect(tx, ty, tw, th))
        out["targetMarker"] = Json::array({tx, ty, tw, th});
    else
        out["targetMarker"] = nullptr;
    // The page speaks of linked levels only from a count of 2 up.
    const LevelSpan& span = maze.getConnectorSpan();
    out["connectorSpan"] = Json{{"x", span.x}, {"y", span.y}, {"count", span.count}};
    Json highlights = Json::array();
    for (int i = 0; i < maze.getHighlights().size(); ++i) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        maze.getHighlights().innerRect(i, x, y, w, h);
        highlights.push_back(Json::array({x, y, w, h}));
    }
    out["highlights"] = highlights;
    {
        // The rectangle is written whatever the value; the page takes a value below zero as no
        // code.
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        maze.getCodeBox().getRect(x, y, w, h);
        out["codeBox"] = Json{{"value", maze.getCodeBox().value()}, {"rect", Json::array({x, y, w, h})}};
    }
    out["cursorText"] = maze.getControlPanel().getCursorLabel().text();
    out["statusText"] = maze.getControlPanel().getStatusLabel().text();
    out["monitor"] = monitorJson(monitor);
    return out;
}

// Bytes that are not valid UTF-8 are replaced instead of making dump throw, so one bad label
// cannot lose the whole account. Other non-ASCII text stays unescaped. An indent of -1 gives a
// single line, 0 or more one entry per line.
std::string accountText(const Json& account, int indent) {
    return account.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace overseer
