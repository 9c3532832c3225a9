// The demo emulator playing the demo: the tour by default, still scenes by
// name, its options; watched from outside, as the program's link sees it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "emulator/families/SteemFamily.h"
#include "game/GameState.h"
#include "scenario/DemoScenarios.h"
#include "scenario/DemoTour.h"
#include "support/DemoEmulator.h"
#include "tools/DemoRun.h"

namespace overseer {

namespace {

using overseer::GameState;

// The Atari RAM of a running demo emulator, read through /proc/PID/mem and
// turned around; empty when it cannot be read.
std::vector<std::uint8_t> atariRamOf(const demo::Emulator& emulator) {
    // Sized for the whole region, because the read below fetches it in one piece before any byte
    // is picked out.
    std::vector<std::uint8_t> region(kSteemRegionSize);
    const std::string path = "/proc/" + std::to_string(emulator.pid()) + "/mem";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // In /proc/PID/mem the file offset is the process's virtual address, so region() serves
    // directly as the position to read from.
    const ssize_t n = ::pread(fd, region.data(), region.size(), static_cast<off_t>(emulator.region()));
    ::close(fd);
    // A short read counts as a failure; otherwise the unread tail would pass for zeroed RAM.
    if (n != static_cast<ssize_t>(region.size())) return {};
    std::vector<std::uint8_t> ram(kSnapshotSize);
    // Byte a of the result is Atari address a: mirroredOffset() gives its place within the RAM,
    // and kSteemRamOffset skips what precedes the RAM in the region.
    for (std::size_t a = 0; a < ram.size(); ++a) ram[a] = region[kSteemRamOffset + mirroredOffset(a)];
    return ram;
}

TEST(DemoPlayback, WithoutArgumentsItStartsTheTourWithNoGameRunning) {
    demo::Emulator emulator;
    // The tour's first seconds: the Atari without the game.
    EXPECT_EQ(atariRamOf(emulator), demo::servedImage(overseer::DemoTour().ram(0)));
}

TEST(DemoPlayback, TheTourMovesThePartyThroughTheBase) {
    // Fast, so the base comes within a second or two.
    demo::Emulator emulator({"--speed", "40"});
    // Declared outside the lambda because game is handed a pointer into it. Each poll assigns a
    // new vector, which may move the buffer, so attach() is called again after every read.
    std::vector<std::uint8_t> ram;
    GameState game;
    // Negative until the party has first been seen indoors.
    int firstX = -1, firstY = -1;
    const bool moved = demo::waitFor([&] {
        ram = atariRamOf(emulator);
        if (ram.empty()) return false;
        game.attach(ram.data());
        // Polls before the game starts or outside the base neither set the starting position nor
        // count as movement.
        if (!game.detectGame() || game.getLocationKind() != overseer::Indoor) return false;
        int x = 0, y = 0;
        game.getPartyPosition(x, y);
        if (firstX < 0) {
            firstX = x;
            firstY = y;
        }
        // The poll that records the start compares it with itself and yields false, so success
        // takes a later poll: (10, 10) first, then (10, 9), for instance.
        return x != firstX || y != firstY;
    });
    EXPECT_TRUE(moved);
}

TEST(DemoPlayback, AFrameOfTheTourStaysAsItIs) {
    const overseer::DemoTour tour;
    const int frame = tour.frameCount() / 3;
    demo::Emulator emulator({"--frame", std::to_string(frame), "--speed", "100"});
    const auto expected = demo::servedImage(tour.ram(frame));
    EXPECT_EQ(atariRamOf(emulator), expected);
    // The first comparison would also pass if the tour merely began at this frame and ran on; the
    // second, after a pause at high speed, shows that it holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(atariRamOf(emulator), expected);
    // Past the tour's last step it refuses.
    const demo::Ending tooFar = demo::runToTheEnd("--frame " + std::to_string(tour.frameCount()));
    // Frames count from 0, so frameCount() itself is the first number out of range.
    EXPECT_EQ(tooFar.code, 2);
    EXPECT_EQ(tooFar.said, "Steem.exe: the tour has " + std::to_string(tour.frameCount()) + " steps\n");
}

TEST(DemoPlayback, StillScenesAreServedAsBuilt) {
    for (const std::string& name : overseer::demoScenarioNames()) {
        SCOPED_TRACE(name);
        demo::Emulator emulator({"--scenario", name});
        // The lookup result is dereferenced unchecked, so every name listed must resolve to a
        // scene.
        EXPECT_EQ(atariRamOf(emulator), demo::servedImage(overseer::demoScenario(name)->build()));
    }
}

TEST(DemoPlayback, RefusesOptionsItDoesNotKnow) {
    // The shell splits each string into separate arguments. Among the cases are missing values,
    // numbers out of range or with trailing characters, a repeated option, and options that
    // exclude each other.
    for (const char* arguments : {"--scenario",
                                  "--scenario nowhere",
                                  "--scenario base --scenario base",
                                  "--speed",
                                  "--speed 0",
                                  "--speed -3",
                                  "--speed fast",
                                  "--speed 3x",
                                  "--speed 1e9",
                                  "--scenario base ram.bin",
                                  "--tour",
                                  "--frame",
                                  "--frame -1",
                                  "--frame two",
                                  "--frame 3 --scenario base",
                                  "--frame 3 ram.bin",
                                  "--layout",
                                  "--layout steem",
                                  "--layout CLASSIC",
                                  "--ram-size",
                                  "--ram-size 1000",
                                  "--ram-size 1024k",
                                  "--move-every",
                                  "--move-every 0",
                                  "--move-every -1",
                                  "--move-every soon"}) {
        SCOPED_TRACE(arguments);
        const demo::Ending ending = demo::runToTheEnd(arguments);
        // An emulator that accepted the arguments and kept serving is killed and reported as -1,
        // so it fails here instead of hanging the test.
        EXPECT_EQ(ending.code, 2);
        // With start position 0, rfind() can match only at the very beginning, so 0 means the
        // output starts with the usage line.
        EXPECT_EQ(ending.said.rfind(demo::kUsageStart, 0), 0u) << ending.said;
    }
}

}  // namespace

}  // namespace overseer
