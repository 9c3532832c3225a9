#pragma once

// An area made with the scenario builder, read back through GameState and
// turned into a route map, as the maze view does on each refresh.

#include <cstdint>
#include <vector>

#include "game/GameState.h"
#include "route/RouteMap.h"
#include "route/RouteMapBuilder.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer::testing {

struct Area {
    std::vector<std::uint8_t> ram;
    GameState game;
    RouteMap map;

    explicit Area(const ScenarioBuilder& scenario, bool doorClipboards = false, bool terminalClipboards = false)
        : ram(scenario.build()) {
        game.attach(ram.data());
        game.detectGame();
        build(map, doorClipboards, terminalClipboards);
    }

    // Builds into the given map by the kind of place, as the maze view does.
    void build(RouteMap& into, bool doorClipboards = false, bool terminalClipboards = false) const {
        RouteMapBuilder builder;
        builder.setGameState(&game);
        if (game.getLocationKind() == Outdoor) {
            builder.buildOutdoor(into);
        } else {
            builder.buildIndoor(into, doorClipboards, terminalClipboards);
        }
    }
};

}  // namespace overseer::testing
