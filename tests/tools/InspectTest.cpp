// overseer-inspect run as a program on RAM images written by the scenario
// builder. The golden picture is regenerated with
//   OVERSEER_UPDATE_GOLDEN=1 ctest --preset default -R InspectGolden
// and then reviewed and committed.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "draw/Image.h"
#include "draw/PngLoader.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer {
namespace {

namespace fs = std::filesystem;

class InspectTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("overseer-inspect-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool from the directory holding the pictures; returns its
    // exit code, with its standard error in `errors`.
    int run(const std::string& arguments) {
        const fs::path err = dir / "stderr.txt";
        const std::string command = "cd '" + std::string(OVERSEER_BIN_DIR) + "' && ./overseer-inspect " + arguments +
                                    " 2> '" + err.string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(err);
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string save(const ScenarioBuilder& b, const char* name = "ram.bin") {
        const fs::path path = dir / name;
        EXPECT_TRUE(b.save(path.string()));
        return path.string();
    }

    nlohmann::json readJson(const fs::path& path) {
        std::ifstream in(path);
        return nlohmann::json::parse(in);
    }

    fs::path dir;
    std::string errors;
};

// A small area: a corridor, a locked door whose clipboard lies in a pile,
// a code panel, the party facing north.
ScenarioBuilder smallArea() {
    ScenarioBuilder b;
    b.indoor().exploreAll();
    b.rows(1, 1, {".....", "##.#^", "##.##", "##..."});
    b.door(5, 2, 3, 2, 7, 2).pile(1, 1, {{92, 7}});
    b.cell(6, 4, 0x42).codePanel(6, 4, 0x30);
    b.party(3, 1, Facing::North).mission(2).planet(5).score(777);
    b.explored(5, 4, false);
    return b;
}

TEST_F(InspectTest, ARamFileOfAnotherSizeIsRefused) {
    const fs::path small = dir / "small.bin";
    std::ofstream(small) << "not a RAM image";
    EXPECT_EQ(run("'" + small.string() + "'"), 2);
    EXPECT_NE(errors.find("1048576"), std::string::npos) << errors;
    EXPECT_EQ(run("'" + (dir / "missing.bin").string() + "'"), 2);
}

TEST_F(InspectTest, BadArgumentsAreRefused) {
    // CLI11's exit codes and texts: 105 a value it does not take, 106 a
    // missing argument.
    const std::string ram = save(smallArea());
    const std::string more = "Run with --help for more information.\n";
    EXPECT_EQ(run("--target 64,0 '" + ram + "'"), 105);
    EXPECT_EQ(errors, "--target: expects X,Y with X in 0..63 and Y in 0..31, got \"64,0\"\n" + more);
    EXPECT_EQ(run("--full-path maybe '" + ram + "'"), 105);
    EXPECT_EQ(errors, "--full-path: maybe not in {on,off}\n" + more);
    EXPECT_EQ(run(""), 106);
    EXPECT_EQ(errors, "RAM_FILE or --from-emulator is required\n" + more);
}

TEST_F(InspectTest, TheJsonAccountHasExactlyItsKeys) {
    const std::string ram = save(smallArea());
    const fs::path json = dir / "out.json";
    ASSERT_EQ(run("--target 3,4 --cursor 6,4 --full-path off --json '" + json.string() + "' '" + ram + "'"), 0)
        << errors;
    const nlohmann::json j = readJson(json);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    const std::vector<std::string> expected = {
        "baseMode",     "cells",      "codeBox",  "connectorSpan", "cursorText", "gameRunning", "highlights",
        "locationKind", "mapShown",   "mission",  "monitor",       "party",      "planet",      "route",
        "routeDots",    "routeLines", "routeMap", "score",         "statusText", "targetMarker"};
    EXPECT_EQ(keys, expected);

    EXPECT_EQ(j["gameRunning"], true);
    EXPECT_EQ(j["locationKind"], 2);
    EXPECT_EQ(j["mission"], 2);
    EXPECT_EQ(j["party"], (nlohmann::json{{"x", 3}, {"y", 1}, {"facing", 1}}));
    EXPECT_EQ(j["cells"].size(), 2048u);
    EXPECT_EQ(j["cells"][1 * 64 + 3], nlohmann::json::parse("[[1, 0], [41, 0]]"));
    EXPECT_EQ(j["cells"][4 * 64 + 5], nlohmann::json::parse("[[52, 0]]"));
    ASSERT_EQ(j["routeMap"]["blocked"].size(), 32u);
    EXPECT_EQ(j["routeMap"]["blocked"][1], "1000001111111111111111111111111111111111111111111111111111111111");
    ASSERT_EQ(j["routeMap"]["targets"].size(), 1u);
    EXPECT_EQ(j["routeMap"]["targets"][0]["positions"],
              nlohmann::json::parse("[[-1, -1, -1], [3, 2, -1], [5, 2, 0], [1, 1, -1]]"));
    EXPECT_EQ(j["route"].size(), 12u);
    EXPECT_EQ(j["route"][2]["actions"], nlohmann::json::parse(R"([{"x": 1, "y": 1, "kind": 1}])"));
    EXPECT_EQ(j["targetMarker"], nlohmann::json::parse("[47, 63, 17, 17]"));
    EXPECT_EQ(j["routeDots"].size(), 2u);
    EXPECT_EQ(j["codeBox"]["rect"], nlohmann::json::parse("[72, 40, 32, 32]"));
    EXPECT_GT(j["codeBox"]["value"], 0);
    EXPECT_EQ(j["connectorSpan"], (nlohmann::json{{"x", 6}, {"y", 4}, {"count", 1}}));
    EXPECT_EQ(j["cursorText"], "6, 4");
    EXPECT_EQ(j["statusText"], "Mission: 00003   Planet: 05   Score: 0000000777");
    // The monitor ticked once after the rebuild: the first step leads west,
    // to the party's left.
    const nlohmann::json& monitor = j["monitor"];
    EXPECT_EQ(monitor["showRoute"], true);
    EXPECT_EQ(monitor["stepArrow"].size(), 7u);
    EXPECT_EQ(monitor["showActionArrow"], false);
    EXPECT_EQ(monitor["actionArrow"], nlohmann::json::array());
    EXPECT_EQ(monitor["actionLabels"], nlohmann::json::parse(R"(["", "", "", "", ""])"));
    EXPECT_EQ(monitor["codeBox"], -1);
    EXPECT_EQ(monitor["keyLines"], -1);
    EXPECT_EQ(monitor["keySquares"], -1);
    EXPECT_EQ(monitor["planet"], "");
}

TEST_F(InspectTest, NoGameGivesTheEmptyState) {
    const std::string ram = save(ScenarioBuilder().gameRunning(false));
    ASSERT_EQ(run("--target 3,3 --json - '" + ram + "' > '" + (dir / "out.json").string() + "'"), 0) << errors;
    const nlohmann::json j = readJson(dir / "out.json");
    EXPECT_EQ(j["gameRunning"], false);
    EXPECT_EQ(j["mapShown"], false);
    EXPECT_EQ(j["targetMarker"], nullptr);
    EXPECT_EQ(j["cursorText"], "");
    EXPECT_EQ(j["statusText"], "");
    EXPECT_EQ(j["cells"][0], nlohmann::json::array());
    EXPECT_EQ(j["monitor"]["showRoute"], false);
}

TEST_F(InspectTest, InspectGoldenMainWindow) {
    const std::string ram = save(smallArea());
    const fs::path picture = dir / "main.png";
    ASSERT_EQ(run("--target 3,4 --cursor 5,2 --main '" + picture.string() + "' '" + ram + "'"), 0) << errors;

    const fs::path golden = fs::path(OVERSEER_SOURCE_DIR) / "tests/tools/golden/main-small-area.png";
    if (std::getenv("OVERSEER_UPDATE_GOLDEN") != nullptr) {
        fs::copy_file(picture, golden, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "golden picture rewritten: " << golden;
    }
    Image got;
    Image want;
    ASSERT_EQ(loadPngImage(got, picture.c_str()), 0);
    ASSERT_EQ(loadPngImage(want, golden.c_str()), 0) << "no golden picture at " << golden;
    ASSERT_EQ(got.width(), 1024);
    ASSERT_EQ(got.height(), 528);
    ASSERT_EQ(want.width(), got.width());
    ASSERT_EQ(want.height(), got.height());
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (*got.pixel(x, y) != *want.pixel(x, y) && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
    EXPECT_EQ(differing, 0) << "first difference at (" << firstX << ", " << firstY << ")";

    // The golden picture is taken from the code: what a player looks for is
    // checked on its own. The party's icon at (3, 1), unlike the bare floor
    // at (4, 4); the green route down the column to the target at (3, 4) and
    // along the corridor (most of a cell's length: the red frames round the
    // door and its lock overlap it), and not in the cells beside; the white
    // frame round the target. (Opaque colours are drawn 255 -> 254.)
    constexpr std::uint32_t kGreen = 0xFF00FE00u;
    constexpr std::uint32_t kWhite = 0xFFFEFEFEu;
    const auto cell = [&](int cx, int cy) {
        std::vector<std::uint32_t> block;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) block.push_back(*got.pixel(16 * cx + x, 16 * cy + y));
        return block;
    };
    const auto greenIn = [&](int cx, int cy) {
        const std::vector<std::uint32_t> block = cell(cx, cy);
        return static_cast<int>(std::count(block.begin(), block.end(), kGreen));
    };
    EXPECT_NE(cell(3, 1), cell(4, 4)) << "no party icon";
    for (const auto& [cx, cy] : {std::pair{3, 3}, std::pair{2, 1}, std::pair{4, 1}})
        EXPECT_GE(greenIn(cx, cy), 12) << "no route line through " << cx << "," << cy;
    for (const auto& [cx, cy] : {std::pair{4, 4}, std::pair{2, 3}, std::pair{4, 3}, std::pair{3, 5}})
        EXPECT_EQ(greenIn(cx, cy), 0) << "route line in " << cx << "," << cy;
    for (int i = 0; i <= 16; ++i) {
        EXPECT_EQ(*got.pixel(47 + i, 63), kWhite) << "top edge " << i;
        EXPECT_EQ(*got.pixel(47 + i, 79), kWhite) << "bottom edge " << i;
        EXPECT_EQ(*got.pixel(47, 63 + i), kWhite) << "left edge " << i;
        EXPECT_EQ(*got.pixel(63, 63 + i), kWhite) << "right edge " << i;
    }
}

}  // namespace
}  // namespace overseer
