#pragma once

// What stands around the views where no window and no emulator exist (unit
// tests, benchmarks, fuzzing): a window that only takes requests, and the
// refresh of a snapshot that is already in place.

#include <cstdint>

#include "game/GameState.h"
#include "ui/WindowInterface.h"
#include "views/maze/RefreshInterface.h"

namespace overseer::testing {

// A window that takes every request and does nothing with it.
class QuietWindow : public WindowInterface {
public:
    void invalidate(int32_t, int32_t, int32_t, int32_t) override {}
    void startTimer(int32_t) override {}
    void stopTimer() override {}
};

// The refresh of a snapshot already in place: only the detection runs.
class DetectOnly : public RefreshInterface {
public:
    explicit DetectOnly(GameState& state) : game(state) {}
    bool refresh() override { return game.detectGame(); }
    GameState& game;
};

}  // namespace overseer::testing
