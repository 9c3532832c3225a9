// The demo as the README's run command shows it: the demo emulator playing its
// tour and the real program following the party live.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "support/EmulatorProcesses.h"
#include "support/DemoEmulator.h"
#include "support/Overseer.h"
#include "support/XSession.h"

namespace overseer {
namespace {

using testing::Child;
using testing::spawnChild;
using testing::waitChild;

// Kills and reaps a child whatever happens in the test.
struct Reaper {
    Child child;
    ~Reaper() {
        if (child.pid > 0 && kill(child.pid, SIGKILL) == 0) waitChild(child);
        std::remove(child.outPath.c_str());
        std::remove(child.errPath.c_str());
    }
};

TEST(DemoTour, TheProgramFollowsThePartyThroughTheTour) {
    if (!testing::otherEmulatorProcesses().empty()) {
        GTEST_SKIP() << "another Steem.exe runs on this machine; the program would attach to it";
    }
    // Fast enough that the party moves between the program's half-second ticks.
    const demo::Emulator emulator({"--speed", "20"});
    Reaper program{spawnChild({testing::kOverseer}, OVERSEER_BIN_DIR)};

    uint64_t main = 0;
    for (int i = 0; i < 3000 && !main; ++i) {
        main = testing::xFindWindowOf(program.child.pid, "Overseer");
        usleep(10000);
    }
    ASSERT_NE(main, 0u) << testing::readFile(program.child.errPath);

    // Past the few seconds without a game the map shows the base and the party
    // walking through it: the window keeps showing new pictures of the map.
    std::set<size_t> pictures;
    for (int i = 0; i < 300 && pictures.size() < 4; ++i) {
        const std::vector<uint32_t> image = testing::xWindowImage(main, 1024, 512);
        size_t lit = 0;
        for (uint32_t p : image) lit += (p & 0xFFFFFF) != 0;
        if (lit > image.size() / 2) {
            pictures.insert(std::hash<std::string_view>{}(
                std::string_view(reinterpret_cast<const char*>(image.data()), image.size() * sizeof(uint32_t))));
        }
        usleep(100000);
    }
    EXPECT_GE(pictures.size(), 4u) << "the map did not follow the tour";
    EXPECT_EQ(testing::withoutAttachLines(testing::readFile(program.child.errPath)), "");
}

}  // namespace
}  // namespace overseer
