#include "Inspection.h"

#include <string>

#include "draw/DrawingContextClipper.h"
#include "serve/StateAccount.h"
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

void pointerTo(GuiMaze& maze, int cellX, int cellY) {
    maze.mouseMove(GuiMaze::kCellSize * cellX + GuiMaze::kCellSize / 2,
                   GuiMaze::kCellSize * cellY + GuiMaze::kCellSize / 2);
}

}  // namespace

InspectResult inspect(const std::vector<std::uint8_t>& ram, const InspectOptions& options) {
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
    if (maze.getFullPath() != options.fullPath) maze.setFullPath(options.fullPath);
    if (maze.getIncludeClipboards() != options.includeClipboards) maze.setIncludeClipboards(options.includeClipboards);
    if (maze.getUnveilAllClipboards() != options.unveil) maze.setUnveilAllClipboards(options.unveil);
    if (maze.getShowFullMaze() != options.fullMaze) maze.setShowFullMaze(options.fullMaze);
    maze.showOptionsOnPanel();

    if (options.target) {
        pointerTo(maze, options.target->first, options.target->second);
        maze.mouseButton(kMouseLeft);
    }
    if (options.cursor) pointerTo(maze, options.cursor->first, options.cursor->second);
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

    result.account = stateAccount(game, maze, monitor);
    return result;
}

}  // namespace overseer
