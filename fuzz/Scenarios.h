#pragma once

// Game areas for the tick fuzzer: the first (the demo's four-level base) is the
// image the fuzzer's bytes are laid over, all of them seed its corpus.

#include <vector>

#include "scenario/DemoScenarios.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer::fuzz {

inline std::vector<ScenarioBuilder> scenarios() {
    std::vector<ScenarioBuilder> all{demoBase(), demoOutdoor(), demoStation()};

    // Indoors on two levels: a corridor with every kind of fixture, a
    // connector and a lift up to a room above, items in piles and carriers.
    ScenarioBuilder indoor;
    indoor.indoor().party(2, 1, Facing::East).mission(3).planet(5).score(12345);
    // clang-format off
    indoor.rows(0, 0, {"##############",
                       "#............#",
                       "##^#^#v##.#^##",
                       "#####.#.#.####",
                       "#####...#T####",
                       "#########B####"});
    // clang-format on
    indoor.levelBlock(0, 1, 2).levelOffset(1, 0, 8);
    indoor.rows(0, 8, {"##########", "#...T.L..#", "##########"});
    indoor.door(2, 2, 8, 1, 7, 2).pile(5, 3, {{92, 7}, {101, 1}});
    indoor.door(4, 2, 12, 1, 9, 3, true);
    indoor.switchDoor(10, 1, 11, 2, 6, 1);
    indoor.barrier(7, 3, 9, 3);
    indoor.terminal(6, 2, 5, 4);
    indoor.codePanel(11, 2, ScenarioBuilder::codeWordFor(3, 0, 2, 1));
    indoor.wallMark(1, 0, 0).wallMark(3, 2, 1).post(13, 1);
    indoor.liftStop(6, 9).liftStop(6, 1).liftGap();
    indoor.carrier(3, 1, {93, 9}).carrier(7, 4).pile(1, 1, {{100, 2}});
    for (int x = 0; x < 14; ++x)
        for (int y = 0; y < 6; ++y) indoor.explored(x, y);
    all.push_back(indoor);

    // Out in the open: walls and ground, some of it explored.
    ScenarioBuilder outdoor;
    outdoor.outdoor().fill(0).rect(2, 2, 40, 20, 40).rect(10, 5, 12, 15, 0).party(3, 3, Facing::South);
    outdoor.pile(20, 10, {{92, 1}}).carrier(30, 12);
    for (int x = 0; x < 30; ++x) outdoor.explored(x, 4);
    all.push_back(outdoor);

    // On the station.
    ScenarioBuilder station;
    station.station().mission(1).planet(2).score(99);
    all.push_back(station);

    // Doors out of play (base mode 2), full map explored.
    ScenarioBuilder base = indoor;
    base.baseMode(2).exploreAll().party(9, 1, Facing::West);
    all.push_back(base);

    return all;
}

}  // namespace overseer::fuzz
