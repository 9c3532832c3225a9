// The monitor window's picture as overseer-inspect writes it (--monitor),
// read back through libpng.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "draw/Image.h"
#include "draw/PngLoader.h"
#include "scenario/ScenarioBuilder.h"

namespace overseer {
namespace {

namespace fs = std::filesystem;

class InspectMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("overseer-monitor-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool on the scene from the directory holding the pictures
    // and loads the monitor picture it wrote.
    void inspect(const ScenarioBuilder& scene, const std::string& options) {
        const fs::path ram = dir / "ram.bin";
        const fs::path picture = dir / "monitor.png";
        ASSERT_TRUE(scene.save(ram.string()));
        const std::string command = "cd '" + std::string(OVERSEER_BIN_DIR) + "' && ./overseer-inspect " + options +
                                    " --monitor '" + picture.string() + "' '" + ram.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        ASSERT_EQ(loadPngImage(monitor, picture.c_str()), 0);
        ASSERT_EQ(monitor.width(), 120);
        ASSERT_EQ(monitor.height(), 90);
    }

    // Pixels of the rectangle [x0, x1) x [y0, y1) that are mostly the colour
    // (r, g, b) and bright: ink of that colour, not its anti-aliased fringe.
    int inked(int x0, int y0, int x1, int y1, bool r, bool g, bool b) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = *monitor.pixel(x, y);
                const bool red = ((p >> 16) & 0xFF) > 160;
                const bool green = ((p >> 8) & 0xFF) > 160;
                const bool blue = (p & 0xFF) > 160;
                if (red == r && green == g && blue == b) {
                    ++count;
                }
            }
        }
        return count;
    }

    fs::path dir;
    Image monitor;
};

// An open floor with the party in the middle of it, facing north.
ScenarioBuilder openFloor() {
    ScenarioBuilder scene;
    scene.indoor().exploreAll().rect(1, 1, 20, 20, 32).party(10, 10, Facing::North);
    return scene;
}

// The arrow lies on the floor across the whole window, its head on the side
// the way leads: the head's slanted edges stand above and below the shaft
// there, the shaft alone on the other side.
TEST_F(InspectMonitorTest, TheStepArrowsHeadIsOnThePartysLeftWhenTheWayLeadsWest) {
    inspect(openFloor(), "--target 4,10");
    EXPECT_GT(inked(20, 43, 56, 50, true, true, false), 0);
    EXPECT_GT(inked(20, 63, 56, 72, true, true, false), 0);
    EXPECT_EQ(inked(64, 43, 100, 50, true, true, false), 0);
    EXPECT_EQ(inked(64, 63, 100, 72, true, true, false), 0);

    inspect(openFloor(), "--target 16,10");
    EXPECT_EQ(inked(20, 43, 56, 50, true, true, false), 0);
    EXPECT_EQ(inked(20, 63, 56, 72, true, true, false), 0);
    EXPECT_GT(inked(64, 43, 100, 50, true, true, false), 0);
    EXPECT_GT(inked(64, 63, 100, 72, true, true, false), 0);
}

TEST_F(InspectMonitorTest, ALockInFrontShowsItsKeyInRed) {
    // A lock opening south onto the party; its clipboard is nowhere.
    ScenarioBuilder scene = openFloor();
    scene.cell(10, 9, 16).door(10, 9, 11, 9, 0x0F, 2);
    inspect(scene, "");
    // Bits 0 to 3 set: small bright squares in the top row of the box; bits
    // 4 to 7 clear: large dim ones, nothing bright, in the bottom row.
    EXPECT_GT(inked(20, 25, 100, 45, true, false, false), 0);
    EXPECT_EQ(inked(20, 45, 100, 65, true, false, false), 0);
    EXPECT_EQ(inked(0, 0, 120, 90, true, true, false), 0);
}

}  // namespace
}  // namespace overseer
