#pragma once

// Helpers of the atlas tests: times, RAM images of a small base, and a folder
// of the test's own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "atlas/Atlas.h"
#include "game/GameState.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer::testing {

namespace fs = std::filesystem;

// A time of the test's story: seconds after a fixed moment.
inline std::chrono::system_clock::time_point at(double seconds) {
    return std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 56) +
           std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Feeds one RAM image to the atlas as a tick would.
inline bool observe(Atlas& atlas, const std::vector<std::uint8_t>& ram, double seconds) {
    GameState game;
    game.attach(ram.data());
    game.detectGame();
    return atlas.observe(game, at(seconds));
}

// The record's tables read back through the game model.
struct RecordView {
    explicit RecordView(const AreaRecord& record);
    std::vector<std::uint8_t> ram;
    GameState game;
};

// Mission 2, planet 7: a room with a locked door at (6, 3) whose lock is at
// (5, 2), a pile with a clipboard at (3, 3). Nothing explored unless asked.
inline ScenarioBuilder smallBase() {
    ScenarioBuilder b;
    b.indoor().mission(2).planet(7);
    b.rows(1, 1, {".....#", ".....^", ".......", "......#"});
    b.door(5, 2, 6, 3, 7, 2).pile(3, 3, {{92, 7}});
    return b;
}

inline std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A fresh folder per test, removed after it.
class AtlasFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("overseer-atlas-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace overseer::testing
