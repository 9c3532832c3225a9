#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "app/Application.h"
#include "support/EmulatorProcesses.h"
#include "support/DemoEmulator.h"

namespace overseer {
namespace {

using demo::Emulator;
using demo::RamImage;
using testing::otherEmulatorProcesses;

// Where the test leaves its marks: inside the game-variable chunk that every
// tick reads, and outside all three chunks.
constexpr uint32_t kInChunk = 0x1B400;
constexpr uint32_t kOutsideChunks = 0x50000;

std::string at(const RamSnapshot& s, uint32_t address, size_t length) {
    return std::string(reinterpret_cast<const char*>(s.data()) + address, length);
}

// Refreshes until the condition holds (the emulator picks a changed file up
// within a poll period); false after a few seconds.
bool refreshUntil(Application& app, const std::function<bool(bool)>& done, bool* last = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const bool running = app.refresh();
        if (last) *last = running;
        if (done(running)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class RefreshCycle : public ::testing::Test {
protected:
    void SetUp() override {
        // The maze view loads icons.png and font.png from the working
        // directory, as the program does.
        ASSERT_EQ(chdir(OVERSEER_BIN_DIR), 0);
        path = "/tmp/overseer-refresh-" + std::to_string(getpid()) + ".ram";
        // A unique mark per run tells our emulator's RAM from any other
        // Steem.exe that may run on this machine.
        token = "T" + std::to_string(getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    }
    void TearDown() override { std::remove(path.c_str()); }

    // The Application attaches to the first Steem.exe in process-id order:
    // whether another one came before ours. A process started after ours has a
    // higher id, so one look once ours runs decides it.
    static bool steemBeforeOurs(const Emulator& ours) {
        for (int pid : otherEmulatorProcesses({ours.pid()}))
            if (pid < ours.pid()) return true;
        return false;
    }
    bool attachedToOurs(const Application& app, uint32_t address, const std::string& mark) {
        return at(app.ramSnapshot(), address, mark.size()) == mark;
    }

    std::string path;
    std::string token;
};

TEST_F(RefreshCycle, ReadsChunksWhileTheGameRunsAndEverythingWhenItDoesNot) {
    RamImage ram;
    ram.put(626, "RATT-DOS");
    ram.put(kInChunk, token + "a");
    ram.put(kOutsideChunks, token + "a");
    ram.writeTo(path);
    const Emulator emulator({path});
    if (steemBeforeOurs(emulator)) {
        GTEST_SKIP() << "another Steem.exe with a lower process id runs on this machine";
    }

    Application app(platform::currentModule());
    ASSERT_TRUE(attachedToOurs(app, kOutsideChunks, token + "a")) << "the RAM read is not our emulator's";
    // Right after start-up the game has not been detected yet.
    EXPECT_FALSE(app.gameState().isGameRunning());
    EXPECT_TRUE(app.refresh());
    EXPECT_TRUE(app.gameState().isGameRunning());

    // While the game runs only the chunks come over.
    ram.put(kInChunk, token + "b");
    ram.put(kOutsideChunks, token + "b");
    ram.writeTo(path);
    bool running = false;
    ASSERT_TRUE(refreshUntil(
        app, [&](bool) { return attachedToOurs(app, kInChunk, token + "b"); }, &running));
    EXPECT_TRUE(running);
    EXPECT_EQ(at(app.ramSnapshot(), kOutsideChunks, token.size() + 1), token + "a");

    // Without the game's marker every tick copies the whole RAM.
    ram.put(626, "--------");
    ram.put(kOutsideChunks, token + "c");
    ram.writeTo(path);
    ASSERT_TRUE(refreshUntil(
        app, [&](bool) { return attachedToOurs(app, kOutsideChunks, token + "c"); }, &running));
    EXPECT_FALSE(running);
    EXPECT_FALSE(app.gameState().isGameRunning());
    ram.put(kOutsideChunks, token + "d");
    ram.writeTo(path);
    ASSERT_TRUE(refreshUntil(app, [&](bool) { return attachedToOurs(app, kOutsideChunks, token + "d"); }));

    // The game starts: the next copy sees it.
    ram.put(626, "RATT-DOS");
    ram.writeTo(path);
    ASSERT_TRUE(refreshUntil(app, [](bool r) { return r; }));
}

TEST_F(RefreshCycle, KeepsTheLastPictureWhileTheEmulatorIsGoneAndFindsItAgain) {
    RamImage ram;
    ram.put(626, "RATT-DOS");
    ram.put(kOutsideChunks, token + "a");
    ram.writeTo(path);
    auto emulator = std::make_unique<Emulator>(std::vector<std::string>{path});
    if (steemBeforeOurs(*emulator)) {
        GTEST_SKIP() << "another Steem.exe with a lower process id runs on this machine";
    }

    Application app(platform::currentModule());
    ASSERT_TRUE(attachedToOurs(app, kOutsideChunks, token + "a")) << "the RAM read is not our emulator's";
    ASSERT_TRUE(app.refresh());
    const std::vector<uint8_t> before(app.ramSnapshot().data(), app.ramSnapshot().data() + RamSnapshot::size());

    // Gone: nothing changes, nothing fails, on every tick.
    emulator.reset();
    if (!otherEmulatorProcesses().empty()) {
        GTEST_SKIP() << "another Steem.exe runs on this machine; the link would find it";
    }
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_TRUE(app.refresh()) << "the last detection stands";
        EXPECT_EQ(0, std::memcmp(before.data(), app.ramSnapshot().data(), before.size()));
    }

    // Back, with other content: the first tick after it is ready copies it all.
    ram.put(kOutsideChunks, token + "e");
    ram.writeTo(path);
    emulator = std::make_unique<Emulator>(std::vector<std::string>{path});
    EXPECT_TRUE(app.refresh());
    if (otherEmulatorProcesses({emulator->pid()}).empty()) {
        EXPECT_TRUE(attachedToOurs(app, kOutsideChunks, token + "e"));
    }

    // Back without the game: the views see no game.
    emulator.reset();
    ram.put(626, "--------");
    ram.writeTo(path);
    emulator = std::make_unique<Emulator>(std::vector<std::string>{path});
    EXPECT_FALSE(app.refresh());
}

}  // namespace
}  // namespace overseer
