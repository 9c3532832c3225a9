// overseer-inspect taking its RAM from a running demo emulator through the
// program's own link (--from-emulator), and writing the RAM it used
// (--save-ram).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scenario/DemoScenarios.h"
#include "support/ChildProcess.h"
#include "support/EmulatorProcesses.h"
#include "support/DemoEmulator.h"
#include "support/DemoLayouts.h"

namespace overseer {
namespace {

namespace fs = std::filesystem;

using testing::readFile;

// Runs the tool from the directory holding the pictures; its exit code, and
// what it said on standard error in *said when asked.
int runInspect(const std::string& arguments, std::string* said = nullptr) {
    const demo::TempDir errDir;
    const fs::path err = errDir.path() / "stderr.txt";
    const std::string command =
        "cd '" + std::string(OVERSEER_BIN_DIR) + "' && ./overseer-inspect " + arguments + " 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    if (said) *said = readFile(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether another Steem.exe came before ours in process-id order (the link
// takes the first). A process started after ours has a higher id, so one
// look once ours runs decides it.
bool steemBeforeOurs(const demo::Emulator& ours) {
    for (int pid : testing::otherEmulatorProcesses({ours.pid()}))
        if (pid < ours.pid()) return true;
    return false;
}

std::string asText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class InspectLive : public ::testing::Test {
protected:
    demo::TempDir dir;
    std::string path(const char* name) const { return (dir.path() / name).string(); }
};

TEST_F(InspectLive, SaveRamWritesTheRamItReadFromAFile) {
    const std::vector<std::uint8_t> ram = demoOutdoor().build();
    demo::RamImageFile file(dir, ram);
    ASSERT_EQ(runInspect("--save-ram '" + path("saved.bin") + "' '" + file.path() + "'"), 0);
    EXPECT_EQ(readFile(path("saved.bin")), asText(ram));
    // A place it cannot write to is an error.
    EXPECT_EQ(runInspect("--save-ram '" + path("no/such/dir/saved.bin") + "' '" + file.path() + "'"), 1);
}

TEST_F(InspectLive, FromEmulatorSeesWhatTheEmulatorServesAsAFileWouldShowIt) {
    demo::Emulator emulator({"--scenario", "base"});
    if (steemBeforeOurs(emulator)) GTEST_SKIP() << "another Steem.exe with a lower process id runs here";
    const std::vector<std::uint8_t> served = demo::servedImage(demoBase().build());
    ASSERT_EQ(runInspect("--from-emulator --save-ram '" + path("live.bin") + "' --json '" + path("live.json") + "'"),
              0);
    const std::string saved = readFile(path("live.bin"));
    ASSERT_EQ(saved.size(), served.size());
    ASSERT_TRUE(saved == asText(served)) << "the RAM read is not what our emulator serves";
    demo::RamImageFile file(dir, served, "base.bin");
    ASSERT_EQ(runInspect("--json '" + path("file.json") + "' '" + file.path() + "'"), 0);
    // The same account, and beside it where the RAM was found.
    // clang-format off
    auto live = nlohmann::ordered_json::parse(readFile(path("live.json")));
    ASSERT_TRUE(live.contains("emulator"));
    const auto found = live["emulator"];
    // clang-format on
    EXPECT_EQ(found["process"], "Steem.exe");
    EXPECT_EQ(found["pid"], emulator.pid());
    EXPECT_EQ(found["layout"], "steem-region");
    EXPECT_EQ(found["ramSize"], 1048576);
    EXPECT_TRUE(found["address"].is_number_unsigned());
    live.erase("emulator");
    EXPECT_EQ(live, nlohmann::ordered_json::parse(readFile(path("file.json"))));
}

TEST_F(InspectLive, FromEmulatorReadsTheLiveBlockNotTheStaleCopyBelowIt) {
    // A cold reset whose allocator keeps the old block as it was, below the new
    // one: only the live block's frame counter runs.
    demo::Emulator emulator({"--scenario", "base", "--layout", "linux", "--leave-copy", "--frame-counter"});
    if (steemBeforeOurs(emulator)) GTEST_SKIP() << "another Steem.exe with a lower process id runs here";
    ASSERT_EQ(::kill(emulator.pid(), SIGUSR1), 0);
    const std::string moved = emulator.readLine(std::chrono::seconds(5));
    ASSERT_EQ(moved.rfind("moved region=0x", 0), 0u) << moved;
    const std::uint64_t live = demo::field(moved, "block");
    ASSERT_LT(demo::field(moved, "copy"), live);
    ASSERT_EQ(runInspect("--from-emulator --json '" + path("live.json") + "'"), 0);
    const auto found = nlohmann::json::parse(readFile(path("live.json")))["emulator"];
    EXPECT_EQ(found["pid"], emulator.pid());
    EXPECT_EQ(found["layout"], "steem");
    // The RAM begins after STEem's guard.
    EXPECT_EQ(found["address"], live + demo::kSteemGuard);
}

TEST_F(InspectLive, ARamFileAndTheEmulatorTogetherOrNeitherAreRefused) {
    // Refused by the command line's own rules (CLI11's exit codes), before
    // any emulator is looked for.
    demo::RamImageFile file(dir, demoStation().build());
    std::string said;
    EXPECT_EQ(runInspect("--from-emulator '" + file.path() + "'", &said), 108);
    EXPECT_EQ(said, "RAM_FILE excludes --from-emulator\nRun with --help for more information.\n");
    EXPECT_EQ(runInspect("--save-ram '" + path("x.bin") + "'", &said), 106);
    EXPECT_EQ(said, "RAM_FILE or --from-emulator is required\nRun with --help for more information.\n");
    EXPECT_FALSE(fs::exists(path("x.bin")));
}

}  // namespace
}  // namespace overseer
