// Start-up as a user sees it: the real program started as a child process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/EmulatorProcesses.h"
#include "support/DemoEmulator.h"
#include "support/Overseer.h"
#include "support/ProgramCopy.h"
#include "support/XSession.h"

namespace overseer {
namespace {

using testing::kNoDisplay;
using testing::kOverseer;
using testing::otherEmulatorProcesses;
using testing::Outcome;
using testing::readFile;
using testing::runOverseer;
using testing::spawnChild;
using testing::waitChild;

TEST(Startup, WithoutAnEmulatorTheUserIsToldAndTheExitCodeIsZero) {
    if (!otherEmulatorProcesses().empty()) {
        GTEST_SKIP() << "a Steem.exe runs on this machine";
    }
    const Outcome o = runOverseer();
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err, "Error: Cannot find or open STEem process.\n");
}

// Without a display the user is told, whatever video driver is left: SDL
// falls back on its own to drivers that show nothing (offscreen, dummy),
// which would leave the program running with windows nobody sees and a loop
// that polls. Those are taken only when SDL_VIDEODRIVER names them.
TEST(Startup, WithoutAnyVideoTheWindowClassCannotBeRegistered) {
    const std::vector<std::vector<std::string>> cases = {
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"},
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
        {"DISPLAY=:7391", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
    };
    const std::string told = "Error: Cannot register window class name.\n";
    for (const auto& env : cases) {
        const Outcome o = runOverseer({.env = env});
        EXPECT_EQ(o.exitCode, 0) << env[0] << " " << env[2];
        // (SDL's look for a Wayland compositor may say a line of its own first.)
        EXPECT_TRUE(o.err.ends_with(told) && o.err.find("Error:") == o.err.size() - told.size())
            << env[0] << " " << env[2] << ": " << o.err;
    }
}

TEST(Startup, AnEmulatorWithoutItsRamRegionIsReported) {
    // A process that has a module named Steem.exe but no Atari RAM.
    const std::string dir = "/tmp/overseer-noregion-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file("/bin/sleep", dir + "/Steem.exe", std::filesystem::copy_options::overwrite_existing);
    const testing::Child fake = spawnChild({dir + "/Steem.exe", "60"});
    if (!otherEmulatorProcesses({fake.pid}).empty()) {
        kill(fake.pid, SIGKILL);
        waitChild(fake);
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "another Steem.exe runs on this machine";
    }
    // Let the copy start running (its program mapped) before the program looks.
    for (int i = 0;
         i < 100 && readFile("/proc/" + std::to_string(fake.pid) + "/maps").find("Steem.exe") == std::string::npos;
         ++i) {
        usleep(10000);
    }
    const Outcome o = runOverseer();
    kill(fake.pid, SIGKILL);
    waitChild(fake);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err, "Error: Cannot find Atari memory zone in STEem.\n");
}

TEST(Startup, MissingPicturesAreReported) {
    const std::string ram = "/tmp/overseer-nopictures-" + std::to_string(getpid()) + ".ram";
    demo::RamImage().writeTo(ram);
    const demo::Emulator emulator({ram});
    if (!otherEmulatorProcesses({emulator.pid()}).empty()) {
        std::remove(ram.c_str());
        GTEST_SKIP() << "another Steem.exe runs on this machine";
    }
    // A working directory without icons.png and font.png, and a copy of the
    // program with none beside it nor in ../share/overseer.
    const std::string dir = "/tmp/overseer-nopictures-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/cwd");
    const std::string program = testing::copyProgramAlone(dir);
    const Outcome o = runOverseer({.dir = dir + "/cwd", .program = program});
    std::filesystem::remove_all(dir);
    std::remove(ram.c_str());
    EXPECT_EQ(o.exitCode, 0);
    // The line that tells where the RAM was found, then the message.
    const std::string found = "Found the Atari RAM in Steem.exe (process " + std::to_string(emulator.pid()) +
                              "): layout steem-region, 1024 KiB at 0x";
    EXPECT_EQ(o.err.substr(0, found.size()), found);
    const std::size_t lineEnd = o.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    EXPECT_EQ(o.err.substr(lineEnd + 1), "Error: Cannot load pictures.\n");
}

TEST(Startup, TheCommandLineIsAnsweredWithoutAWindow) {
    // Without any video a start that reached the windows would stop at once
    // with "Cannot register window class name.": an answer shows it never
    // tried.
    const std::vector<std::string> noVideo = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"};
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;  // "*" : any text that names every option
        std::string err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "*", ""},
        {{"--version"}, 0, "Overseer " OVERSEER_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "overseer: unknown option '--bogus' (see --help)\n"},
        {{"--zoom", "9"}, 2, "", "overseer: --zoom takes a whole number from 1 to 4, not '9' (see --help)\n"},
        // Good options: the start goes on as it would without them.
        {{"--zoom", "2", "--process", "hatari"}, 0, "", "Error: Cannot register window class name.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome o = runOverseer({.env = noVideo, .arguments = c.arguments});
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.err, c.err);
        if (c.out == "*") {
            for (const char* option : {"--zoom", "--process", "--help", "--version"}) {
                EXPECT_NE(o.out.find(option), std::string::npos) << option << " in\n" << o.out;
            }
        } else {
            EXPECT_EQ(o.out, c.out);
        }
    }
}

TEST(Startup, BothWindowsOpenAndClosingEitherEndsTheProgramWithCodeZero) {
    const std::string ram = "/tmp/overseer-startup-" + std::to_string(getpid()) + ".ram";
    demo::RamImage().writeTo(ram);
    const demo::Emulator emulator({ram});

    for (const std::string title : {"Overseer", "Overseer Monitor"}) {
        SCOPED_TRACE(title);
        const testing::Child child = spawnChild({kOverseer}, OVERSEER_BIN_DIR);
        // Whatever fails below, the program does not outlive the test.
        struct Reaper {
            const testing::Child& child;
            bool done = false;
            ~Reaper() {
                if (!done && kill(child.pid, SIGKILL) == 0) waitChild(child);
            }
        } reaper{child};
        // Both windows appear, with their exact client sizes.
        uint64_t main = 0;
        uint64_t monitor = 0;
        // Start-up loads and cuts the pictures and builds three fonts first: on a
        // loaded machine or under the sanitizers that takes a while.
        // Another copy of the program may show windows of the same titles on
        // this display: only our child's count.
        for (int i = 0; i < 1500 && (!main || !monitor); ++i) {
            main = testing::xFindWindowOf(child.pid, "Overseer");
            monitor = testing::xFindWindowOf(child.pid, "Overseer Monitor");
            usleep(10000);
        }
        ASSERT_NE(main, 0u) << readFile(child.errPath);
        ASSERT_NE(monitor, 0u) << readFile(child.errPath);
        // The main window is made at 1024 x 512 and sized for the maze view
        // before it is shown: the X server may tell the first size for a
        // moment.
        int w = 0, h = 0;
        demo::waitFor([&] { return testing::xWindowSize(main, w, h) && w == 1024 && h == 528; },
                      std::chrono::seconds(5));
        EXPECT_TRUE(testing::xWindowSize(main, w, h));
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 528);
        EXPECT_TRUE(testing::xWindowSize(monitor, w, h));
        EXPECT_EQ(w, 120);
        EXPECT_EQ(h, 90);
        ASSERT_TRUE(testing::xRequestClose(title == "Overseer" ? main : monitor));
        const int exitCode = waitChild(child, 10000);
        reaper.done = true;
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(testing::withoutAttachLines(readFile(child.errPath)), "");
        std::remove(child.outPath.c_str());
        std::remove(child.errPath.c_str());
    }
    std::remove(ram.c_str());
}

}  // namespace
}  // namespace overseer
