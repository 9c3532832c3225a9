// Arbitrary emulator memory through the game model and the route, without
// drawing: the input is laid over the game's variables as for the tick fuzzer
// (see TickInput.h), every game state question is asked, the route map is
// built for the kind of place the input chose (indoors or outdoors), and a
// route is searched on it from the party's cell to the input's target.
// Nothing may read outside the snapshot, loop for ever or trip the
// sanitizers, whatever the emulator holds, and every route found must be a
// walk the party can make.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/AskGameState.h"
#include "game/GameState.h"
#include "route/RouteFinder.h"
#include "route/RouteMap.h"
#include "route/RouteMapBuilder.h"
#include "route/RouteTarget.h"

namespace {

using namespace overseer;
using namespace overseer::fuzz;

// How many map rows and entries of each game table the cell questions cover
// for one input; the input's header says where they start.
constexpr int kBandRows = 2;
constexpr int kBandEntries = 4;

[[noreturn]] void badRoute() { std::abort(); }

int cellOf(int x, int y) { return y * RouteMap::kWidth + x; }

// Both directions of every link whose ends lie on the grid, as pairs of cell
// numbers, sorted for lookup.
std::vector<long> linkPairs(const RouteMap& map) {
    std::vector<long> pairs;
    for (const MapLink& link : map.links()) {
        if (!RouteMap::isOnGrid(link.x1, link.y1) || !RouteMap::isOnGrid(link.x2, link.y2)) continue;
        const long a = cellOf(link.x1, link.y1);
        const long b = cellOf(link.x2, link.y2);
        pairs.push_back(a * RouteMap::kCellCount + b);
        pairs.push_back(b * RouteMap::kCellCount + a);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

bool hasPositionAt(const RouteMap& map, int k, int x, int y) {
    for (const RouteTarget& target : map.targets()) {
        int tx = 0, ty = 0;
        target.getPosition(k, tx, ty);
        if (target.hasPosition(k) && tx == x && ty == y) return true;
    }
    return false;
}

// What the search promises: no steps when it fails; otherwise a walk from the
// start to the goal over free cells, each step a neighbour of the last or the
// other end of a link, with actions only at a target's control or item.
void checkRoute(const RouteMap& map, const RouteFinder& finder, bool found, int x0, int y0, int x1, int y1) {
    if (!found) {
        if (finder.hasSteps()) badRoute();
        return;
    }
    const int n = finder.stepCount();
    if (n < 1) badRoute();
    if (finder.step(0).x != x0 || finder.step(0).y != y0) badRoute();
    if (finder.step(n - 1).x != x1 || finder.step(n - 1).y != y1) badRoute();
    const std::vector<long> links = linkPairs(map);
    for (int i = 0; i < n; ++i) {
        const RouteStep& step = finder.step(i);
        if (!RouteMap::isOnGrid(step.x, step.y) || map.isBlocked(step.x, step.y) != 0) badRoute();
        if (i > 0) {
            const RouteStep& last = finder.step(i - 1);
            const int distance = std::abs(step.x - last.x) + std::abs(step.y - last.y);
            const long pair = static_cast<long>(cellOf(last.x, last.y)) * RouteMap::kCellCount + cellOf(step.x, step.y);
            if (distance != 1 && !std::binary_search(links.begin(), links.end(), pair)) badRoute();
        }
        for (const RouteAction& action : step.actions) {
            const int k = action.kind == RouteAction::kUseControl ? RouteTarget::kControl
                          : action.kind == RouteAction::kGetItem  ? RouteTarget::kItem
                                                                  : -1;
            if (k < 0 || !hasPositionAt(map, k, action.x, action.y)) badRoute();
        }
    }
}

}  // namespace

// Freed memory is held back 16 MiB deep before it is used again, far more
// than one input frees; AddressSanitizer's 256 MiB made every input touch
// fresh pages, a sixth of the time.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GameState game;
    if (!attachInput(game, data, size)) return -1;  // not worth keeping in the corpus
    const std::uint8_t* header = data;
    // Each cell's own questions for a band of the map and of each table: the
    // whole map and every entry cost more than everything else together, and
    // the fuzzer can put a cell or an entry anywhere. The route map below reads
    // every cell and entry all the same.
    askEverything(game, Band{header[kBand], kBandRows, kBandEntries});

    // The route as the maze view plans it: the map of the kind of place the
    // header chose (none on the station), rebuilt into the map and searched
    // with the finder that the view keeps from one tick to the next.
    static RouteMap map;
    static RouteFinder finder;
    const int place = header[kPlace] & 3;
    if (place == 0) return 0;
    RouteMapBuilder builder;
    builder.setGameState(&game);
    if (place == 1) {
        builder.buildOutdoor(map);
        if (!map.targets().empty() || !map.links().empty()) std::abort();
    } else {
        const bool clipboards = (header[kOptions] & kIncludeClipboards) != 0;
        builder.buildIndoor(map, clipboards, clipboards);
    }
    int px = 0, py = 0;
    game.getPartyPosition(px, py);
    const int tx = header[kTargetX];
    const int ty = header[kTargetY];
    const bool found = finder.findRoute(map, px, py, tx, ty);
    checkRoute(map, finder, found, px, py, tx, ty);
    return 0;
}
