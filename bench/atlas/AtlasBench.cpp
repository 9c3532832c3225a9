// The atlas: a tick that changes the record, a tick that changes nothing, and
// saving and loading a large atlas (ten missions of eleven areas, every cell
// explored, full trails and markers).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "atlas/Atlas.h"
#include "atlas/AtlasFile.h"
#include "atlas/AtlasFormat.h"
#include "atlas/AtlasKeeper.h"
#include "serve/AtlasDesk.h"
#include "game/GameState.h"
#include "scenario/DemoScenarios.h"

namespace overseer::bench {
namespace {

namespace fs = std::filesystem;

std::chrono::system_clock::time_point at(long long ms) {
    return std::chrono::system_clock::time_point{} + std::chrono::milliseconds(1700000000000LL + ms);
}

// The demo base with the party on one of two cells, as a tick sees it.
struct Tick {
    std::vector<std::uint8_t> ram;
    GameState game;
    explicit Tick(int x) : ram(demoBase().party(x, 3, Facing::East).build()) {
        game.attach(ram.data());
        game.detectGame();
    }
};

// A step of the party every tick: the party's bytes and the trail change.
void BM_AtlasTickThatChanges(benchmark::State& state) {
    static Tick a(3);
    static Tick b(4);
    Atlas atlas("bench");
    long long now = 0;
    bool changed = true;
    for (auto _ : state) {
        now += 500;
        changed &= atlas.observe((now / 500) % 2 ? a.game : b.game, at(now));
    }
    if (!changed) state.SkipWithError("a tick changed nothing");
}
BENCHMARK(BM_AtlasTickThatChanges)->Unit(benchmark::kMicrosecond);

void BM_AtlasTickUnchanged(benchmark::State& state) {
    static Tick a(3);
    Atlas atlas("bench");
    atlas.observe(a.game, at(0));
    long long now = 0;
    bool changed = false;
    for (auto _ : state) {
        now += 500;
        changed |= atlas.observe(a.game, at(now));
    }
    if (changed) state.SkipWithError("an unchanged tick changed the record");
}
BENCHMARK(BM_AtlasTickUnchanged)->Unit(benchmark::kMicrosecond);

// Ten missions of eleven areas (five bases and six outdoor areas), every cell
// explored, 2,000 cells of trail and 32 markers of 200 characters each.
std::map<AreaKey, AreaRecord> largeAtlas() {
    Atlas atlas("bench");
    const auto base = demoBase().build();
    const auto outdoor = demoOutdoor().exploreAll().build();
    for (int mission = 0; mission < 10; ++mission) {
        for (int area = 0; area < 11; ++area) {
            std::vector<std::uint8_t> ram = area < 5 ? base : outdoor;
            ram[layout::kMission + 1] = static_cast<std::uint8_t>(mission);
            ram[layout::kPlanet + 1] = static_cast<std::uint8_t>(area);
            GameState game;
            game.attach(ram.data());
            game.detectGame();
            atlas.observe(game, at(mission * 11 + area));
        }
    }
    for (auto& [key, record] : atlas.areas()) {
        record.explored.fill(~std::uint64_t{0});
        record.trail.clear();
        for (int i = 0; i < kMaxTrail; ++i) record.trail.push_back({i % 64, (i / 64) % 32});
        for (int m = 0; m < 32; ++m)
            record.markers.push_back(
                {m, m, m % 32, MarkerKind::Note, std::string(200, static_cast<char>('a' + m % 26))});
        record.timeSpent["bench"] = 3600000;
    }
    return atlas.areas();
}

fs::path benchFolder() {
    const fs::path dir = fs::temp_directory_path() / ("overseer-atlas-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

// A save as the program makes it every few seconds: the file on disk is the
// one this program wrote last, so it is not read back.
void BM_AtlasSave110Areas(benchmark::State& state) {
    const fs::path dir = benchFolder();
    const fs::path path = dir / "atlas.json";
    Atlas atlas("bench");
    atlas.merge(largeAtlas());
    AtlasFile file(path);
    long long now = 0;
    for (auto _ : state) {
        if (!file.save(atlas, at(now += 5000)).ok) state.SkipWithError("the save failed");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    std::printf("atlas of %zu areas: %ju bytes on disk\n",
                atlas.areas().size(),
                static_cast<std::uintmax_t>(fs::file_size(path)));
    fs::remove_all(dir);
}
BENCHMARK(BM_AtlasSave110Areas)->Unit(benchmark::kMillisecond);

// A save that finds the file written by another program: read, merged, written.
void BM_AtlasSave110AreasMerging(benchmark::State& state) {
    const fs::path dir = benchFolder();
    const fs::path path = dir / "atlas.json";
    const std::string other = atlasToJson(largeAtlas());
    Atlas atlas("bench");
    atlas.merge(largeAtlas());
    long long now = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << other;
        AtlasFile file(path);
        state.ResumeTiming();
        if (!file.save(atlas, at(now += 5000)).ok) state.SkipWithError("the save failed");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_AtlasSave110AreasMerging)->Unit(benchmark::kMillisecond);

void BM_AtlasLoad110Areas(benchmark::State& state) {
    const fs::path dir = benchFolder();
    const fs::path path = dir / "atlas.json";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << atlasToJson(largeAtlas());
    for (auto _ : state) {
        Atlas atlas("bench");
        AtlasFile file(path);
        if (!file.load(atlas, at(0)).ok || atlas.areas().size() != 110) state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(atlas);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_AtlasLoad110Areas)->Unit(benchmark::kMillisecond);

// Floor of a load: the JSON library's parse of the same text, nothing built.
void BM_FloorJsonParse(benchmark::State& state) {
    const std::string text = atlasToJson(largeAtlas());
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_FloorJsonParse)->Unit(benchmark::kMillisecond);

// What the live view asks of the atlas of 110 areas, on the windows' thread:
// /atlas.json (every area with its markers, trail and remembered cells) and
// one area's picture drawn and encoded as PNG.
void BM_AtlasJson110Areas(benchmark::State& state) {
    AtlasKeeper keeper(benchFolder() / "never-saved.json", "bench");
    keeper.atlas().merge(largeAtlas());
    AtlasDesk desk(keeper, OVERSEER_BIN_DIR);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const AtlasAnswer answer = desk.answer({}, -1, [](int32_t, int32_t) {});
        bytes = answer.body.size();
        benchmark::DoNotOptimize(answer.body.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AtlasJson110Areas)->Unit(benchmark::kMillisecond);

void BM_AtlasAreaPng(benchmark::State& state) {
    AtlasKeeper keeper(benchFolder() / "never-saved.json", "bench");
    keeper.atlas().merge(largeAtlas());
    AtlasDesk desk(keeper, OVERSEER_BIN_DIR);
    AtlasAsk ask;
    ask.what = AtlasAsk::What::kPicture;
    ask.area = keeper.atlas().areas().begin()->first;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const AtlasAnswer answer = desk.answer(ask, -1, [](int32_t, int32_t) {});
        if (answer.status != 200) state.SkipWithError("no picture");
        bytes = answer.body.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AtlasAreaPng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace overseer::bench
