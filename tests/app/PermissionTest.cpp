// The program started by a user who may not read the emulator's memory: it
// must say so and end with code 0, not crash. Starting processes as another
// user needs root; elsewhere the test is skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "support/DemoEmulator.h"
#include "support/Overseer.h"

namespace overseer {
namespace {

using testing::kNoDisplay;
using testing::Outcome;
using testing::runOverseer;

// The unprivileged user and group every Linux system has.
const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

TEST(Permissions, AnEmulatorOfAnotherUserCannotBeOpened) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the emulator and the program as two different users";
    }
    const std::string ram = "/tmp/overseer-permissions-" + std::to_string(getpid()) + ".ram";
    demo::RamImage().writeTo(ram);
    const demo::Emulator emulator({ram});

    // As root the program attaches and runs on (it is stopped here).
    const Outcome asRoot = runOverseer(kNoDisplay, OVERSEER_BIN_DIR, {}, 1500);
    EXPECT_EQ(asRoot.exitCode, -1) << "the program ended as root: " << asRoot.err;
    EXPECT_EQ(testing::withoutAttachLines(asRoot.err), "");

    // As nobody the emulator's memory cannot be opened.
    const Outcome asNobody = runOverseer(kNoDisplay, OVERSEER_BIN_DIR, kAsNobody);
    EXPECT_EQ(asNobody.exitCode, 0);
    EXPECT_EQ(asNobody.err, "Error: Cannot find or open STEem process.\n");
    std::remove(ram.c_str());
}

} // namespace
} // namespace overseer
