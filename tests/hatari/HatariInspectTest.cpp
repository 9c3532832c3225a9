// The link against a real Hatari: a game's RAM put into the running machine
// through Hatari's command FIFO, then read twice, by overseer-inspect through
// the program's own link and by Hatari's own debugger (savebin). Both readings
// must agree byte for byte, but for the boot ROM's counter, which runs on
// between the two; and the views must make the same of both.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "scenario/DemoScenarios.h"
#include "support/EmulatorProcesses.h"
#include "support/Hatari.h"
#include "support/ChildProcess.h"
#include "support/XSession.h"

namespace overseer {
namespace {

namespace fs = std::filesystem;
using testing::Hatari;
using testing::kOneMiB;

const std::string kBin = OVERSEER_BIN_DIR;

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The counters at 0x1000 and _frclock cleared: the machine counts on between
// two readings.
std::vector<std::uint8_t> masked(std::vector<std::uint8_t> ram) {
    for (std::uint32_t a = hatari::kCounterAddress;
         a < hatari::kCounterAddress + hatari::kCounterSize && a < ram.size();
         ++a)
        ram[a] = 0;
    for (std::uint32_t a = kFrclockAddress; a < kFrclockAddress + 4 && a < ram.size(); ++a) ram[a] = 0;
    return ram;
}

struct ToolRun {
    int code = -1;
    std::string said;  // on standard error
};

// Runs overseer-inspect from the directory of the pictures.
ToolRun inspect(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kBin + "/overseer-inspect"};
    argv.insert(argv.end(), args.begin(), args.end());
    const testing::Child child = testing::spawnChild(argv, kBin);
    ToolRun run{testing::waitChild(child, 30000), {}};
    run.said = testing::readFile(child.errPath);
    fs::remove(child.outPath);
    fs::remove(child.errPath);
    return run;
}

nlohmann::json readJson(const fs::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

class HatariInspect : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void TearDown() override {
        if (HasFailure()) {
            // Both readings and both accounts, for a look.
            const std::string keep = "/tmp/overseer-hatari-inspect-" + std::to_string(::getpid());
            fs::create_directories(keep);
            fs::copy(dir.path(), keep, fs::copy_options::overwrite_existing);
            std::fprintf(stderr, "readings kept in %s\n", keep.c_str());
        }
    }
    demo::TempDir dir;
};

TEST_P(HatariInspect, ReadsTheSameRamAsHatariItselfAndSaysWhereItFoundIt) {
    const std::uint32_t ramSize = GetParam();
    Hatari machine(ramSize);
    const std::vector<std::uint8_t> image = demoBase().build();
    machine.load(image);

    const fs::path live = dir.path() / "live.bin";
    const fs::path liveJson = dir.path() / "live.json";
    // The link takes a STEem in its classic shape before any Hatari, and the
    // first Hatari in process-id order: the process table alone decides
    // whether another test's emulator would be found instead. The reading is
    // taken once none is (for up to a minute), and taken again when one
    // appeared while it was taken.
    const std::string process = "hatari (process " + std::to_string(machine.pid()) + ")";
    const auto anotherFirst = [&] {
        for (int pid : testing::otherEmulatorProcesses({machine.pid()}))
            if (pid < machine.pid() ||
                testing::readFile("/proc/" + std::to_string(pid) + "/comm").rfind("hatari", 0) != 0)
                return true;
        return false;
    };
    ToolRun run;
    const bool ours = demo::waitFor(
        [&] {
            if (anotherFirst()) return false;
            run = inspect({"--from-emulator", "--save-ram", live.string(), "--json", liveJson.string()});
            return !anotherFirst();
        },
        std::chrono::seconds(60));
    if (!ours) GTEST_SKIP() << "other emulators on this machine would be found first, for a minute";
    ASSERT_EQ(run.code, 0) << run.said;
    const std::vector<std::uint8_t> saved = machine.save(0, kOneMiB);
    ASSERT_EQ(saved.size(), kOneMiB) << "Hatari's savebin did not come";
    const std::vector<std::uint8_t> read = readBytes(live);
    ASSERT_EQ(read.size(), kOneMiB);

    // What it found, as it says on standard error: this very process, in
    // Hatari's layout, with the RAM size the machine has.
    EXPECT_NE(run.said.find(process), std::string::npos) << run.said;
    EXPECT_NE(run.said.find("layout hatari, " + std::to_string(ramSize / 1024) + " KiB at 0x"), std::string::npos)
        << run.said;
    // The same in the JSON account.
    nlohmann::json account = readJson(liveJson);
    ASSERT_TRUE(account.is_object());
    ASSERT_TRUE(account.contains("emulator")) << "no emulator object in the account";
    const nlohmann::json emulator = account["emulator"];
    EXPECT_EQ(emulator.value("process", ""), "hatari");
    EXPECT_EQ(emulator.value("pid", 0), machine.pid());
    EXPECT_EQ(emulator.value("layout", ""), "hatari");
    EXPECT_EQ(emulator.value("ramSize", 0u), ramSize);
    char address[32];
    std::snprintf(address, sizeof address, "at 0x%llx", emulator.value("address", 0ull));
    EXPECT_NE(run.said.find(address), std::string::npos)
        << "the account's address is not the one it said: " << emulator.dump() << " / " << run.said;

    // Byte for byte what Hatari has, the counter aside; the game where it was
    // put; beyond a RAM smaller than the snapshot, zeros.
    EXPECT_TRUE(masked(read) == masked(saved)) << "the link's RAM differs from Hatari's own savebin";
    for (const hatari::AtariRange& r : hatari::gameRanges()) {
        EXPECT_TRUE(std::equal(image.begin() + r.start, image.begin() + r.end, read.begin() + r.start))
            << "the game's bytes from " << r.start;
    }
    if (ramSize < kOneMiB) {
        EXPECT_TRUE(std::all_of(read.begin() + ramSize, read.end(), [](std::uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(read[0x42E] << 24 | read[0x42F] << 16 | read[0x430] << 8 | read[0x431], static_cast<int>(ramSize))
        << "phystop as the machine wrote it";

    // The views make the same of Hatari's own reading as of the link's.
    const fs::path savedFile = dir.path() / "saved.bin";
    const fs::path savedJson = dir.path() / "saved.json";
    writeBytes(savedFile, saved);
    const ToolRun fromFile = inspect({savedFile.string(), "--json", savedJson.string()});
    ASSERT_EQ(fromFile.code, 0) << fromFile.said;
    account.erase("emulator");
    EXPECT_EQ(account, readJson(savedJson));
}

INSTANTIATE_TEST_SUITE_P(RamSizes, HatariInspect, ::testing::Values(0x80000u, 0x100000u, 0x200000u, 0x400000u),
                         [](const auto& info) { return std::to_string(info.param / 1024) + "KiB"; });

}  // namespace
}  // namespace overseer
