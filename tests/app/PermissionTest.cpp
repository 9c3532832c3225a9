// The program started by a user who may not read the emulator's memory: it
// must say so and end with code 0, not crash. Starting processes as another
// user needs root; elsewhere the test is skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/DemoEmulator.h"
#include "support/XSession.h"

namespace overseer {
namespace {

using testing::DemoEmulator;
using testing::readFile;
using testing::spawnChild;
using testing::waitChild;

const std::string kOverseer = std::string(OVERSEER_BIN_DIR) + "/overseer";
// The message box cannot be shown without a display: it goes to standard error.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"};
// The unprivileged user and group every Linux system has.
const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

TEST(Permissions, AnEmulatorOfAnotherUserCannotBeOpened) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the emulator and the program as two different users";
    }
    const std::string ram = "/tmp/overseer-permissions-" + std::to_string(getpid()) + ".ram";
    testing::RamImage().writeTo(ram);
    DemoEmulator emulator(ram);
    ASSERT_TRUE(emulator.ready());

    // As root the program attaches and runs on (it is stopped here).
    {
        const testing::Child child = spawnChild({kOverseer}, OVERSEER_BIN_DIR, kNoDisplay);
        EXPECT_EQ(waitChild(child, 1500), -1) << "the program ended as root: " << readFile(child.errPath);
        EXPECT_EQ(testing::withoutAttachLines(readFile(child.errPath)), "");
        std::remove(child.outPath.c_str());
        std::remove(child.errPath.c_str());
    }

    // As nobody the emulator's memory cannot be opened.
    std::vector<std::string> argv = kAsNobody;
    argv.push_back(kOverseer);
    const testing::Child child = spawnChild(argv, OVERSEER_BIN_DIR, kNoDisplay);
    EXPECT_EQ(waitChild(child, 30000), 0);
    EXPECT_EQ(readFile(child.errPath), "Error: Cannot find or open STEem process.\n");
    std::remove(child.outPath.c_str());
    std::remove(child.errPath.c_str());
    std::remove(ram.c_str());
}

} // namespace
} // namespace overseer
