// The program's periodic work, view by view, on the demo's base and on the
// dense indoor area, each with a route from the party to the far end:
//   - start-up: loading and cutting the pictures and building the fonts;
//   - the main tick: three chunk reads from a running demo emulator, the
//     game detection, and the maze rebuild with its route;
//   - the maze rebuild alone;
//   - a full paint of the main window, and a paint of one 16 x 16 cell;
//   - the monitor tick with its paint;
//   - an idle tick (the emulator's RAM still: the reads and the comparison);
//   - one pointer move to another cell, from the event to the repainted
//     pixels in the frame buffer, and (with a display) on the screen;
// and beside them the floors: a plain copy of the 16,416 bytes the tick reads
// and a plain copy of the main window's frame buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "draw/DrawingContextClipper.h"
#include "emulator/RamSnapshot.h"
#include "emulator/SteemMemory.h"
#include "game/GameState.h"
#include "scenario/DemoScenarios.h"
#include "scenario/DenseIndoor.h"
#include "support/DemoEmulator.h"
#include "support/FilteredProcessAccess.h"
#include "support/ViewStandIns.h"
#include "ui/Window.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/RefreshInterface.h"
#include "views/monitor/GuiMonitor.h"

namespace overseer {
namespace {

using testing::DetectOnly;
using testing::QuietWindow;

constexpr int kMainWidth = GuiMaze::kMapWidth;
constexpr int kMainHeight = GuiMaze::kMapHeight + GuiMaze::kPanelHeight;

// The views find icons.png and font.png in the working directory, as the
// program does: the build puts them beside the programs.
void enterBinDir() {
    static const bool entered = ::chdir(OVERSEER_BIN_DIR) == 0;
    if (!entered) throw std::runtime_error("cannot enter " OVERSEER_BIN_DIR);
}

// The refresh of a tick: the three chunk reads, then the detection; with
// compare, the chunks are compared with the previous tick's as the program
// does, otherwise every tick counts as new.
class ChunkRefresh final : public RefreshInterface {
public:
    ChunkRefresh(SteemMemory* memory, std::uint8_t* snapshot, GameState* game, bool compare)
        : memory_(memory), snapshot_(snapshot), game_(game), compare_(compare) {}
    bool refresh() override {
        for (const RamChunk& chunk : refreshChunks)
            if (memory_->readChunk(snapshot_, chunk.start, chunk.length()) != 0)
                throw std::runtime_error("a chunk read failed");
        const bool detected = game_->detectGame();
        changed_ = !compare_;
        std::size_t offset = 0;
        for (const RamChunk& chunk : refreshChunks) {
            if (std::memcmp(previous_.data() + offset, snapshot_ + chunk.start, chunk.length()) != 0) {
                std::memcpy(previous_.data() + offset, snapshot_ + chunk.start, chunk.length());
                changed_ = true;
            }
            offset += chunk.length();
        }
        return detected;
    }
    bool snapshotChanged() const override { return changed_; }

private:
    SteemMemory* memory_;
    std::uint8_t* snapshot_;
    GameState* game_;
    bool compare_;
    bool changed_ = true;
    std::vector<std::uint8_t> previous_ = std::vector<std::uint8_t>(16416);
};

struct AreaPlan {
    const char* name;
    ScenarioBuilder scenario;
    DemoCell goal;
};

// A tick, a click on the goal cell and the tick that puts the route there.
void clickGoal(GuiMaze& maze, DemoCell goal) {
    maze.tick();
    maze.mouseMove(goal.x * GuiMaze::kCellSize + 8, goal.y * GuiMaze::kCellSize + 8);
    maze.mouseButton(1);
    maze.tick();
}

AreaPlan areaPlan(int which) {
    if (which == 0) {
        const DemoBase base;
        return {"base", base.build(base.initialState()), base.farCell()};
    }
    return {"dense", DenseIndoor::build(), {DenseIndoor::kGoalX, DenseIndoor::kGoalY}};
}

// Both views over one area, ticked once with the route to the goal in place.
struct Views {
    RamSnapshot snapshot;
    GameState game;
    QuietWindow mainWindow, monitorWindow;
    DetectOnly detect{game};
    GuiMaze maze;
    GuiMonitor monitor;
    DemoCell goal;
    std::string name;

    explicit Views(int which) {
        AreaPlan plan = areaPlan(which);
        name = plan.name;
        goal = plan.goal;
        const std::vector<std::uint8_t> ram = plan.scenario.build();
        std::memcpy(snapshot.data(), ram.data(), ram.size());
        game.attach(snapshot.data());
        maze.init(&mainWindow, &game, &detect);
        monitor.init(&monitorWindow, &game, &maze);
        clickGoal(maze, goal);
        if (!maze.getRouteFinder()->hasSteps()) throw std::runtime_error(name + ": no route");
        monitor.tick();
    }
};

Views& views(int which) {
    enterBinDir();
    static std::unique_ptr<Views> built[2];
    if (!built[which]) built[which] = std::make_unique<Views>(which);
    return *built[which];
}

// A demo emulator running a scenario's RAM, and a link to it that is shown
// only that one emulator: others may be running on the machine.
struct RunningDemo {
    demo::TempDir dir;
    demo::RamImageFile file;
    demo::Emulator emulator;
    FilteredProcessAccess access;
    SteemMemory memory;

    explicit RunningDemo(const ScenarioBuilder& scenario)
        : file(dir, scenario.build()),
          emulator({file.path()}),
          access([this](const ProcessEntry& e) { return e.processId == emulator.pid(); }),
          memory(&access) {}
};

void BM_StartUp(benchmark::State& state) {
    enterBinDir();
    for (auto _ : state) {
        GuiMaze maze;
        benchmark::DoNotOptimize(&maze);
    }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMicrosecond);

// range(1): 1 when the tick compares the chunks with the last ones (an idle
// tick: the emulator's RAM is still), 0 when every tick rebuilds.
void BM_MainTick(benchmark::State& state) {
    enterBinDir();
    const int which = static_cast<int>(state.range(0));
    const bool idle = state.range(1) != 0;
    AreaPlan plan = areaPlan(which);
    RunningDemo running(plan.scenario);
    SteemMemory& memory = running.memory;
    RamSnapshot snapshot;
    if (memory.readAll(snapshot.data()) != 0) {
        state.SkipWithError("cannot read the emulator's RAM");
        return;
    }
    GameState game;
    game.attach(snapshot.data());
    game.detectGame();
    QuietWindow window;
    ChunkRefresh refresh(&memory, snapshot.data(), &game, idle);
    GuiMaze maze;
    maze.init(&window, &game, &refresh);
    clickGoal(maze, plan.goal);
    if (!maze.getRouteFinder()->hasSteps()) {
        state.SkipWithError("no route");
        return;
    }
    for (auto _ : state) maze.tick();
    state.SetLabel(std::string(plan.name) + (idle ? " idle" : " rebuild"));
}
BENCHMARK(BM_MainTick)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// Floor of an idle tick: the three chunk reads alone, from the same running
// demo emulator.
void BM_FloorChunkReads(benchmark::State& state) {
    enterBinDir();
    AreaPlan plan = areaPlan(0);
    RunningDemo running(plan.scenario);
    SteemMemory& memory = running.memory;
    RamSnapshot snapshot;
    for (auto _ : state) {
        for (const RamChunk& chunk : refreshChunks)
            if (memory.readChunk(snapshot.data(), chunk.start, chunk.length()) != 0) {
                state.SkipWithError("a chunk read failed");
                return;
            }
        benchmark::DoNotOptimize(snapshot.data());
    }
}
BENCHMARK(BM_FloorChunkReads)->Unit(benchmark::kMicrosecond);

// A monitor tick whose picture is unchanged: it recomputes and asks for no
// repaint (the paint is not run).
void BM_MonitorTickUnchanged(benchmark::State& state) {
    Views& v = views(static_cast<int>(state.range(0)));
    for (auto _ : state) v.monitor.tick();
    state.SetLabel(v.name);
}
BENCHMARK(BM_MonitorTickUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A window that repaints what it was asked for at once into its frame buffer,
// as the platform does when the event has been handled.
class PaintingWindow final : public WindowInterface {
public:
    PaintingWindow()
        : pixels_(static_cast<std::size_t>(kMainWidth) * kMainHeight),
          context_(kMainWidth, kMainHeight, pixels_.data()) {}
    void invalidate(int32_t x, int32_t y, int32_t w, int32_t h) override { pending_.push_back({x, y, w, h}); }
    void startTimer(int32_t) override {}
    void stopTimer() override {}
    void paint(DrawableInterface& view) {
        for (const auto& r : pending_) {
            const int32_t left = std::max(r[0], 0), top = std::max(r[1], 0);
            const int32_t right = std::min(r[0] + r[2], kMainWidth), bottom = std::min(r[1] + r[3], kMainHeight);
            if (right <= left || bottom <= top) continue;
            context_.setViewport(0, 0, left, top, right - left, bottom - top);
            view.draw(context_);
        }
        pending_.clear();
    }
    std::size_t pending() const { return pending_.size(); }

private:
    std::vector<std::uint32_t> pixels_;
    DrawingContextClipper context_;
    std::vector<std::array<int32_t, 4>> pending_;
};

// The cells the pointer visits: the route's steps, in turn, so that every
// move lands on another cell with its cursor text, and now and then a lift
// stop, a post or a code panel.
std::vector<DemoCell> pointerPath(Views& v) {
    std::vector<DemoCell> cells;
    const RouteFinder& route = *v.maze.getRouteFinder();
    for (int i = 0; i < route.stepCount(); ++i) {
        const RouteStep& s = route.step(i);
        if (cells.empty() || cells.back().x != s.x || cells.back().y != s.y) cells.push_back({s.x, s.y});
    }
    return cells;
}

// One area in its own snapshot, detected, for a view of a benchmark's own.
struct Area {
    explicit Area(int which) : plan(areaPlan(which)) {
        const std::vector<std::uint8_t> ram = plan.scenario.build();
        std::memcpy(snapshot.data(), ram.data(), ram.size());
        game.attach(snapshot.data());
    }
    AreaPlan plan;
    RamSnapshot snapshot;
    GameState game;
    DetectOnly detect{game};
};

// A pointer move to the next cell of the path.
void movePointer(GuiMaze& maze, const std::vector<DemoCell>& path, std::size_t& i) {
    const DemoCell& c = path[i];
    i = (i + 1) % path.size();
    maze.mouseMove(c.x * GuiMaze::kCellSize + 8, c.y * GuiMaze::kCellSize + 8);
}

void BM_PointerMove(benchmark::State& state) {
    enterBinDir();
    const int which = static_cast<int>(state.range(0));
    Area area(which);
    PaintingWindow window;
    GuiMaze maze;
    maze.init(&window, &area.game, &area.detect);
    clickGoal(maze, area.plan.goal);
    window.paint(maze);
    const std::vector<DemoCell> path = pointerPath(views(which));
    std::size_t i = 0;
    std::size_t rects = 0;
    for (auto _ : state) {
        movePointer(maze, path, i);
        rects += window.pending();
        window.paint(maze);
    }
    state.counters["rects"] = benchmark::Counter(static_cast<double>(rects), benchmark::Counter::kAvgIterations);
    state.SetLabel(area.plan.name);
}
BENCHMARK(BM_PointerMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same on a real window of the display (DISPLAY set): the repaint, the
// copy to the window surface and the hand-over to the X server.
void BM_PointerMoveOnScreen(benchmark::State& state) {
    enterBinDir();
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const int which = static_cast<int>(state.range(0));
    Area area(which);
    std::unique_ptr<Window> window;
    try {
        window = std::make_unique<Window>(platform::currentModule(), "Overseer bench", kMainWidth, kMainHeight, 0);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    GuiMaze maze;
    maze.init(window.get(), &area.game, &area.detect);
    window->setDrawable(&maze);
    window->show(1);
    clickGoal(maze, area.plan.goal);
    platform::updateWindow(window->handle());
    const std::vector<DemoCell> path = pointerPath(views(which));
    std::size_t i = 0;
    for (auto _ : state) {
        movePointer(maze, path, i);
        platform::updateWindow(window->handle());
    }
    window->stopTimer();
    state.SetLabel(area.plan.name);
}
BENCHMARK(BM_PointerMoveOnScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MazeRebuild(benchmark::State& state) {
    Views& v = views(static_cast<int>(state.range(0)));
    for (auto _ : state) v.maze.rebuild();
    state.SetLabel(v.name);
}
BENCHMARK(BM_MazeRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The paints, each into a frame buffer of its window's size, on both areas:
// the whole main window; the cell a route step crosses halfway along, alone,
// as after a one-cell repaint request; and a monitor tick with its paint.
struct PaintCase {
    const char* name;
    int width;
    int height;
    void (*prepare)(Views&, DrawingContextClipper&);
    void (*paint)(Views&, DrawingContextClipper&);
};

void noPreparation(Views&, DrawingContextClipper&) {}
void paintMaze(Views& v, DrawingContextClipper& context) { v.maze.draw(context); }
void midRouteCell(Views& v, DrawingContextClipper& context) {
    const RouteFinder& route = *v.maze.getRouteFinder();
    const RouteStep& step = route.step(route.stepCount() / 2);
    context.setViewport(
        0, 0, step.x * GuiMaze::kCellSize, step.y * GuiMaze::kCellSize, GuiMaze::kCellSize, GuiMaze::kCellSize);
}
void tickAndPaintMonitor(Views& v, DrawingContextClipper& context) {
    v.monitor.tick();
    v.monitor.draw(context);
}

const PaintCase kPaints[] = {
    {"BM_FullPaint", kMainWidth, kMainHeight, noPreparation, paintMaze},
    {"BM_CellPaint", kMainWidth, kMainHeight, midRouteCell, paintMaze},
    {"BM_MonitorTickAndPaint", GuiMonitor::kWidth, GuiMonitor::kHeight, noPreparation, tickAndPaintMonitor},
};

void paintBenchmark(benchmark::State& state, const PaintCase& paint) {
    Views& v = views(static_cast<int>(state.range(0)));
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(paint.width) * paint.height);
    DrawingContextClipper context(paint.width, paint.height, frame.data());
    paint.prepare(v, context);
    for (auto _ : state) {
        paint.paint(v, context);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetLabel(v.name);
}

const bool paintsRegistered = [] {
    for (const PaintCase& paint : kPaints)
        benchmark::RegisterBenchmark(paint.name, paintBenchmark, paint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
    return true;
}();

// A floor: a plain copy of as many bytes.
void copyFloor(benchmark::State& state, std::size_t bytes) {
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Floor of the tick's reads: the bytes of the three chunks.
void BM_FloorCopyChunks(benchmark::State& state) {
    std::size_t total = 0;
    for (const RamChunk& chunk : refreshChunks) total += chunk.length();
    copyFloor(state, total);
}
BENCHMARK(BM_FloorCopyChunks)->Unit(benchmark::kMicrosecond);

// Floor of a paint: the main window's frame buffer.
void BM_FloorCopyFrame(benchmark::State& state) {
    copyFloor(state, static_cast<std::size_t>(kMainWidth) * kMainHeight * 4);
}
BENCHMARK(BM_FloorCopyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace overseer
