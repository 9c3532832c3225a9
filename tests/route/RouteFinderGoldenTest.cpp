// Every step and action of the routes through a fixed corpus of random
// areas, pinned as one digest: a change to how the search is carried out
// (its storage, its order of work) must not move a single step. When the
// route rules themselves change on purpose, the digest is taken anew.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "route/RouteAreaSupport.h"
#include "route/RouteFinder.h"
#include "route/RouteReference.h"
#include "route/RouteTestSupport.h"
#include "scenario/DemoScenarios.h"
#include "scenario/DenseIndoor.h"

namespace overseer {
namespace {

using testing::describeRoute;
using testing::randomTarget;
using testing::ReferenceRouteFinder;

struct Digest {
    std::uint64_t value = 1469598103934665603ull;
    int found = 0;
    int actions = 0;

    void add(const std::string& text) {
        for (const unsigned char c : text) {
            value = (value ^ c) * 1099511628211ull;
        }
        value = (value ^ '|') * 1099511628211ull;
    }
    void add(const RouteFinder& finder, bool ok) {
        add(ok ? describeRoute(finder) : std::string("none"));
        found += ok ? 1 : 0;
        for (int i = 0; i < finder.stepCount(); ++i) actions += static_cast<int>(finder.step(i).actions.size());
    }
    // The same text for the first search's steps.
    void add(const ReferenceRouteFinder& reference, bool ok) {
        std::string text;
        for (const RouteStep& s : reference.steps()) {
            if (!text.empty()) text += ' ';
            text += std::to_string(s.x) + ',' + std::to_string(s.y);
            for (const RouteAction& a : s.actions) {
                text += a.kind == RouteAction::kGetItem ? "[get " : "[open ";
                text += std::to_string(a.x) + ',' + std::to_string(a.y) + ']';
            }
        }
        add(ok ? text : std::string("none"));
        found += ok ? 1 : 0;
        for (const RouteStep& s : reference.steps()) actions += static_cast<int>(s.actions.size());
    }
};

// The random corpus through the given search.
template <class Finder>
Digest randomCorpus(Finder& finder) {
    std::mt19937 rng(77031);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Now and then a position off the grid, as the game's tables may give.
    auto coordX = [&] { return pick(30) == 0 ? 64 + pick(100) : pick(16); };
    auto coordY = [&] { return pick(30) == 0 ? 32 + pick(100) : pick(10); };
    Digest digest;
    for (int round = 0; round < 600; ++round) {
        RouteMap map;
        const int wallPercent = 5 + pick(30);
        for (int y = 0; y < RouteMap::kHeight; ++y)
            for (int x = 0; x < RouteMap::kWidth; ++x) map.setBlocked(x, y, pick(100) < wallPercent ? 1 : 0);
        for (int i = pick(10); i > 0; --i) map.addLink(coordX(), coordY(), coordX(), coordY());
        for (int i = 4 + pick(20); i > 0; --i) map.addTarget(randomTarget(pick, coordX, coordY));
        const int x0 = pick(16), y0 = pick(10), x1 = pick(16), y1 = pick(10);
        if (pick(8) != 0) {
            map.setBlocked(x0, y0, 0);
            map.setBlocked(x1, y1, 0);
        }
        const bool ok = finder.findRoute(map, x0, y0, x1, y1);
        digest.add(finder, ok);
    }
    return digest;
}

TEST(RouteFinderGolden, RandomAreasKeepEveryStep) {
    RouteFinder finder;  // one finder throughout, as the maze view keeps it
    const Digest digest = randomCorpus(finder);
    // The corpus is worth pinning: most routes are found, many act on the way.
    EXPECT_GT(digest.found, 300);
    EXPECT_GT(digest.actions, 100);
    EXPECT_EQ(digest.value, 0x28bb2ed0c2f75abfull)
        << std::hex << digest.value << std::dec << " found " << digest.found << " actions " << digest.actions;
}

// The cell halfway along the route just found.
RouteStep halfway(const RouteFinder& finder) { return finder.step(finder.stepCount() / 2); }
RouteStep halfway(const ReferenceRouteFinder& reference) { return reference.steps()[reference.steps().size() / 2]; }

// The demo base and the dense indoor area, with and without clipboards, end
// to end and to the cell halfway along, through the given search.
template <class Finder>
Digest wholeAreas(Finder& finder) {
    const DemoBase base;
    struct Case {
        ScenarioBuilder scenario;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {base.build(base.initialState()), base.entrance().x, base.entrance().y, base.farCell().x, base.farCell().y},
        {DenseIndoor::build(), DenseIndoor::kStartX, DenseIndoor::kStartY, DenseIndoor::kGoalX, DenseIndoor::kGoalY},
    };
    Digest digest;
    for (const Case& c : cases) {
        for (const bool clipboards : {false, true}) {
            const testing::Area area(c.scenario, clipboards, clipboards);
            const bool found = finder.findRoute(area.map, c.x0, c.y0, c.x1, c.y1);
            EXPECT_TRUE(found);
            digest.add(finder, found);
            if (!found) continue;
            // And to the cell halfway along.
            const RouteStep half = halfway(finder);
            digest.add(finder, finder.findRoute(area.map, c.x0, c.y0, half.x, half.y));
        }
    }
    return digest;
}

TEST(RouteFinderGolden, WholeAreasKeepEveryStep) {
    RouteFinder finder;
    const Digest digest = wholeAreas(finder);
    EXPECT_EQ(digest.found, 8);
    EXPECT_EQ(digest.value, 0x31aea94cc17518ddull) << std::hex << digest.value;
}

// The search as first written gives the whole areas' pinned digest too.
TEST(RouteFinderGolden, TheFirstSearchGivesTheWholeAreasDigest) {
    ReferenceRouteFinder reference;
    const Digest digest = wholeAreas(reference);
    EXPECT_EQ(digest.found, 8);
    EXPECT_EQ(digest.value, 0x31aea94cc17518ddull) << std::hex << digest.value;
}

// The search as first written gives the pinned digest too: it is the
// measure the finder is held to in RouteFinderReferenceTest.
TEST(RouteFinderGolden, TheFirstSearchGivesThePinnedDigest) {
    ReferenceRouteFinder reference;
    EXPECT_EQ(randomCorpus(reference).value, 0x28bb2ed0c2f75abfull);
}

}  // namespace
}  // namespace overseer
