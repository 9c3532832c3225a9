#pragma once

// A maze view over a RAM image built with the scenario builder, attached to
// a window that records what the view asks of it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

#include "game/GameState.h"
#include "scenario/ScenarioBuilder.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/RefreshInterface.h"
#include "support/ViewStandIns.h"

namespace overseer::testing {

struct Rect {
    int x, y, width, height;
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

class RecordingWindow : public WindowInterface {
public:
    void invalidate(int32_t x, int32_t y, int32_t width, int32_t height) override {
        invalidated.push_back(Rect{x, y, width, height});
    }
    void startTimer(int32_t periodMs) override { timerPeriod = periodMs; }
    void stopTimer() override { timerPeriod = -1; }

    std::vector<Rect> invalidated;
    int timerPeriod = -1;
};

using IconList = std::vector<std::pair<int, int>>;  // icon, quarter turns 0..3

class MazeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The view loads icons.png and font.png from the working directory,
        // as the program does; the build puts them beside the programs.
        ASSERT_EQ(chdir(OVERSEER_BIN_DIR), 0);
    }

    // Builds the image, sets the view up and runs one tick.
    void start(const ScenarioBuilder& builder) {
        ram = builder.build();
        game.attach(ram.data());
        maze = std::make_unique<GuiMaze>();
        ASSERT_EQ(maze->init(&window, &game, &refresh), 0);
        maze->tick();
    }

    // Replaces the image in place (the snapshot is refreshed in place).
    void reload(const ScenarioBuilder& builder) {
        const std::vector<std::uint8_t> next = builder.build();
        std::copy(next.begin(), next.end(), ram.begin());
    }

    IconList icons(int x, int y) const {
        IconList list;
        for (const Sprite& s : maze->cellList(x, y)) list.emplace_back(maze->iconIndex(s), s.quarterTurns() & 3);
        return list;
    }

    void pointAt(int cellX, int cellY) { maze->mouseMove(16 * cellX + 8, 16 * cellY + 8); }

    void click(int cellX, int cellY) {
        pointAt(cellX, cellY);
        maze->mouseButton(kMouseLeft);
    }

    std::vector<std::uint8_t> ram;
    GameState game;
    RecordingWindow window;
    DetectOnly refresh{game};
    std::unique_ptr<GuiMaze> maze;
};

// An indoor area fully explored, with everything off the rows given a wall.
inline ScenarioBuilder exploredIndoor() {
    ScenarioBuilder b;
    b.indoor().exploreAll();
    return b;
}

}  // namespace overseer::testing
