#pragma once

// Helpers for the game tests: a game state reading a RAM image of its own.

#include <cstdint>
#include <utility>
#include <vector>

#include "game/GameState.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer::testing {

// A game state attached to the RAM image it keeps: one a scenario builds, or
// one given whole.
struct Bound {
    std::vector<std::uint8_t> ram;
    GameState game;
    explicit Bound(std::vector<std::uint8_t> image) : ram(std::move(image)) { game.attach(ram.data()); }
    explicit Bound(const ScenarioBuilder& b) : Bound(b.build()) {}
};

}  // namespace overseer::testing
