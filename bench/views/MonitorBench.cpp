// The monitor view's work on each of its 125 ms ticks: recomputing the arrow,
// labels and boxes, and painting the 120 x 90 window.
#include "draw/DrawingContextClipper.h"
#include "draw/Font.h"
#include "draw/GreyImage.h"
#include "draw/PngLoader.h"
#include "game/GameState.h"
#include "route/RouteFinder.h"
#include "route/RouteMap.h"
#include "scenario/ScenarioBuilder.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMazeCbInterface.h"
#include "views/monitor/GuiMonitor.h"
#include "support/ViewStandIns.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace overseer {
namespace {

using testing::QuietWindow;

// Times GuiMonitor's tick and its draw separately, each on a Setup of its own. Setup builds a RAM
// image, attaches the game state to it, runs one route search and then hands the monitor a maze
// view that carries a real RouteFinder and Font but answers the other callbacks with nothing or
// fixed values. All of that happens before the timed loops start.
class RouteOnlyMaze : public GuiMazeCbInterface {
public:
    void onCheckBoxToggled(int) override {}
    void invalidate(int, int, int, int) override {}
    void getCursorCell(int& x, int& y) override { x = y = -1; }
    void getPanelRect(int& x, int& y, int& w, int& h) override { x = y = w = h = 0; }
    void setIncludeClipboards(bool) override {}
    bool getIncludeClipboards() override { return true; }
    void setFullPath(bool) override {}
    bool getFullPath() override { return true; }
    RouteFinder* getRouteFinder() override { return &route; }
    int getLocationKind() override { return Indoor; }
    Font* getPlainFont() override { return &font; }
    void setUnveilAllClipboards(bool) override {}
    bool getUnveilAllClipboards() override { return false; }
    void setShowFullMaze(bool) override {}
    bool getShowFullMaze() override { return false; }

    RouteFinder route;
    Font font;
};

// A party facing a terminal, with a long route ahead whose first step
// carries an action: every part of the view has something to show, and the
// clipboard search walks full item lists.
struct Setup {
    Setup() {
        ScenarioBuilder scene;
        scene.indoor().fill(32).cell(0, 0, 0).party(10, 10, Facing::East).terminal(11, 10, 12, 12);
        // Two items to a pile along row 30, columns 0 to 39: i = 5 puts items {50, 5} and {51, 5}
        // at (5, 30), 80 items in all.
        for (int i = 0; i < 40; ++i) {
            scene.pile(i, 30, {ItemRef{50, i}, ItemRef{51, i}});
        }
        ram = scene.build();
        // ram is filled before its pointer is handed over and not resized later, so the pointer
        // stays valid.
        game.attach(ram.data());
        game.detectGame();

        GreyImage sheet;
        loadPngGrey(sheet, OVERSEER_SOURCE_DIR "/assets/font.png");
        maze.font.assign(sheet);

        RouteMap map;
        RouteTarget target;
        target.initBlocking(20, 10, 10, 11, -1, -1);
        // The approach cell is both the party's cell and the start of the search below, which puts
        // the action on the first step.
        target.setApproach(10, 10, RouteTarget::kControl);
        map.addTarget(target);
        maze.route.findRoute(map, 10, 10, 60, 28);
        monitor.init(&window, &game, &maze);
    }

    // Members are destroyed in reverse order, so monitor goes before the objects it was given, and
    // ram goes last.
    std::vector<std::uint8_t> ram;
    GameState game;
    QuietWindow window;
    RouteOnlyMaze maze;
    GuiMonitor monitor;
};

void BM_MonitorTick(benchmark::State& state) {
    Setup setup;
    for (auto _ : state) {
        // The loop changes nothing in the game, so every tick starts from the same RAM.
        setup.monitor.tick();
    }
}
BENCHMARK(BM_MonitorTick);

void BM_MonitorPaint(benchmark::State& state) {
    Setup setup;
    // One untimed tick prepares what the loop draws.
    setup.monitor.tick();
    std::vector<std::uint32_t> pixels(GuiMonitor::kWidth * GuiMonitor::kHeight);
    DrawingContextClipper context(GuiMonitor::kWidth, GuiMonitor::kHeight, pixels.data());
    for (auto _ : state) {
        setup.monitor.draw(context);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_MonitorPaint);

}  // namespace
}  // namespace overseer
