#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace overseer {

struct InspectOptions {
    std::optional<std::pair<int, int>> target;
    std::optional<std::pair<int, int>> cursor;
    bool fullPath = true;
    bool includeClipboards = true;
    bool unveil = false;
    bool fullMaze = false;
    // Where icons.png and font.png are read from; empty: the working directory.
    std::string pictureDirectory;
};

struct InspectResult {
    nlohmann::ordered_json account;
    std::vector<std::uint32_t> mainPixels;     // 1024 x 528
    std::vector<std::uint32_t> monitorPixels;  // 120 x 90
};

constexpr int kMainWidth = 1024;
constexpr int kMainHeight = 528;
constexpr int kMonitorWidth = 120;
constexpr int kMonitorHeight = 90;

// Runs the program's own views over a RAM image of 1,048,576 bytes, in the
// order the live program would: bind and detect, options, pointer, one
// rebuild, one monitor tick, one paint of each view. Reads icons.png and
// font.png from options.pictureDirectory; throws std::runtime_error when they
// cannot be loaded.
InspectResult inspect(const std::vector<std::uint8_t>& ram, const InspectOptions& options);

}  // namespace overseer
