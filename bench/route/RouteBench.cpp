// The route map build and the route search on a sparse and a dense indoor
// area, beside one plain breadth-first search over the same grid.
#include <benchmark/benchmark.h>

#include "route/RouteFinder.h"
#include "route/RouteMapBuilder.h"
#include "support/Areas.h"

namespace overseer::bench {
namespace {

BenchArea& areaFor(const benchmark::State& state) { return state.range(0) == 0 ? sparseArea() : denseArea(); }

void label(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "sparse" : "dense"); }

// The route map of the area, built once before the timed loop.
RouteMap indoorMap(BenchArea& area) {
    RouteMapBuilder builder;
    builder.setGameState(&area.game);
    RouteMap map;
    builder.buildIndoor(map, true, true);
    return map;
}

void BM_RouteMapBuild(benchmark::State& state) {
    BenchArea& area = areaFor(state);
    RouteMapBuilder builder;
    builder.setGameState(&area.game);
    RouteMap map;
    for (auto _ : state) {
        builder.buildIndoor(map, true, true);
        benchmark::DoNotOptimize(map);
    }
    label(state);
}
BENCHMARK(BM_RouteMapBuild)->Arg(0)->Arg(1);

void BM_RouteSearch(benchmark::State& state) {
    BenchArea& area = areaFor(state);
    const RouteMap map = indoorMap(area);
    RouteFinder finder;
    if (!finder.findRoute(map, area.x0, area.y0, area.x1, area.y1)) {
        state.SkipWithError("no route across the area");
        return;
    }
    state.counters["steps"] = finder.stepCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(finder.findRoute(map, area.x0, area.y0, area.x1, area.y1));
    }
    label(state);
}
BENCHMARK(BM_RouteSearch)->Arg(0)->Arg(1);

// Floor: one breadth-first search over the same grid.
void BM_FloorBreadthFirst(benchmark::State& state) {
    BenchArea& area = areaFor(state);
    const RouteMap map = indoorMap(area);
    for (auto _ : state) {
        benchmark::DoNotOptimize(plainBreadthFirst(map, area.x0, area.y0));
    }
    label(state);
}
BENCHMARK(BM_FloorBreadthFirst)->Arg(0)->Arg(1);

}  // namespace
}  // namespace overseer::bench
