#include "Inspection.h"

#include <string>

#include "draw/DrawingContextClipper.h"
#include "game/GameState.h"
#include "route/RouteFinder.h"
#include "route/RouteMap.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/RefreshInterface.h"
#include "views/monitor/GuiMonitor.h"

namespace overseer {

namespace {

using Json = nlohmann::ordered_json;

// Stands in for a window: no screen, no timer; repaint requests are
// dropped since the tool paints everything once at the end.
class OfflineWindow : public WindowInterface {
public:
    void invalidate(int32_t, int32_t, int32_t, int32_t) override {}
    void startTimer(int32_t) override {}
    void stopTimer() override {}
};

// The refresh of a dump: nothing to read, only the detection to run.
class DumpRefresh : public RefreshInterface {
public:
    explicit DumpRefresh(GameState& state) : game(state) {}
    bool refresh() override { return game.detectGame(); }

private:
    GameState& game;
};

Json lineJson(const AxisLine& line)
{
    return Json::array({line.vertical() ? 1 : 0, line.x(), line.y(), line.length()});
}

Json rectJson(const FilledRect& rect)
{
    return Json::array({rect.x(), rect.y(), rect.width(), rect.height()});
}

Json routeMapJson(const RouteMap& map)
{
    Json blocked = Json::array();
    for (int y = 0; y < GuiMaze::kMapRows; ++y) {
        std::string row;
        for (int x = 0; x < GuiMaze::kMapColumns; ++x)
            row += map.isBlocked(x, y) ? '1' : '0';
        blocked.push_back(row);
    }
    Json links = Json::array();
    for (const MapLink& link : map.links())
        links.push_back(Json::array({link.x1, link.y1, link.x2, link.y2}));
    Json targets = Json::array();
    for (const RouteTarget& target : map.targets()) {
        Json positions = Json::array();
        for (int k = 0; k < RouteTarget::kPositionCount; ++k) {
            int x = -1;
            int y = -1;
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

Json routeJson(const RouteFinder& finder)
{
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

Json cellsJson(const GuiMaze& maze)
{
    Json cells = Json::array();
    for (int y = 0; y < GuiMaze::kMapRows; ++y) {
        for (int x = 0; x < GuiMaze::kMapColumns; ++x) {
            Json list = Json::array();
            for (const Sprite& sprite : maze.cellList(x, y))
                list.push_back(Json::array({maze.iconIndex(sprite), sprite.quarterTurns() & 3}));
            cells.push_back(list);
        }
    }
    return cells;
}

Json pointsJson(const SmoothPolygon& polygon)
{
    Json points = Json::array();
    for (const PointF& p : polygon.points())
        points.push_back(Json::array({p.x, p.y}));
    return points;
}

Json monitorJson(const GuiMonitor& monitor)
{
    Json labels = Json::array();
    for (int i = 0; i < GuiMonitor::kActionLabelCount; ++i)
        labels.push_back(monitor.getActionLabel(i).text());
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

void pointerTo(GuiMaze& maze, int cellX, int cellY)
{
    maze.mouseMove(GuiMaze::kCellSize * cellX + GuiMaze::kCellSize / 2,
                   GuiMaze::kCellSize * cellY + GuiMaze::kCellSize / 2);
}

} // namespace

InspectResult inspect(const std::vector<std::uint8_t>& ram, const InspectOptions& options)
{
    GuiMaze maze(options.pictureDirectory);
    GuiMonitor monitor;
    GameState game;
    OfflineWindow mainWindow;
    OfflineWindow monitorWindow;
    DumpRefresh refresher(game);

    // Start-up, then what the first tick does: bind, detect, keep the kind of place.
    game.attach(ram.data());
    maze.init(&mainWindow, &game, &refresher);
    monitor.init(&monitorWindow, &game, &maze);
    refresher.refresh();
    maze.cacheLocationKind();

    // The options, as a click on their boxes would set them: only a change
    // calls the setter. The boxes are then shown as set.
    if (maze.getFullPath() != options.fullPath)
        maze.setFullPath(options.fullPath);
    if (maze.getIncludeClipboards() != options.includeClipboards)
        maze.setIncludeClipboards(options.includeClipboards);
    if (maze.getUnveilAllClipboards() != options.unveil)
        maze.setUnveilAllClipboards(options.unveil);
    if (maze.getShowFullMaze() != options.fullMaze)
        maze.setShowFullMaze(options.fullMaze);
    maze.showOptionsOnPanel();

    if (options.target) {
        pointerTo(maze, options.target->first, options.target->second);
        maze.mouseButton(kMouseLeft);
    }
    if (options.cursor)
        pointerTo(maze, options.cursor->first, options.cursor->second);
    maze.rebuild();
    monitor.tick();

    InspectResult result;
    result.mainPixels.assign(static_cast<std::size_t>(kMainWidth) * kMainHeight, 0);
    {
        DrawingContextClipper context(kMainWidth, kMainHeight, result.mainPixels.data());
        maze.draw(context);
    }
    result.monitorPixels.assign(static_cast<std::size_t>(kMonitorWidth) * kMonitorHeight, 0);
    {
        DrawingContextClipper context(kMonitorWidth, kMonitorHeight, result.monitorPixels.data());
        monitor.draw(context);
    }

    Json& out = result.account;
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
    out["route"] = routeJson(*maze.getRouteFinder());
    out["cells"] = cellsJson(maze);
    Json lines = Json::array();
    for (const AxisLine& line : maze.getRouteLines())
        lines.push_back(lineJson(line));
    out["routeLines"] = lines;
    Json dots = Json::array();
    for (const FilledRect& dot : maze.getRouteDots())
        dots.push_back(rectJson(dot));
    out["routeDots"] = dots;
    int tx = 0;
    int ty = 0;
    int tw = 0;
    int th = 0;
    if (maze.getTargetMarkerRect(tx, ty, tw, th))
        out["targetMarker"] = Json::array({tx, ty, tw, th});
    else
        out["targetMarker"] = nullptr;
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
    return result;
}

} // namespace overseer
