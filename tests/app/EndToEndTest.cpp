// The whole program as a player uses it: the demo emulator serving a prepared
// game, overseer started the way the README starts it, a route target clicked
// through the X server, and both windows read back from the screen. The
// expected pictures come from overseer-inspect run on the same RAM, read
// through libpng; a few things a player looks for (the party's icon, the green
// route, the direction of the monitor's yellow arrow) are checked on their own
// as well.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scenario/ScenarioBuilder.h"
#include "support/EmulatorProcesses.h"
#include "support/DemoEmulator.h"
#include "support/Overseer.h"
#include "support/Pictures.h"
#include "support/XSession.h"

namespace overseer {
namespace {

using testing::Child;
using testing::differences;
using testing::Picture;
using testing::readFile;
using testing::readPng;
using testing::screenshot;
using testing::spawnChild;
using testing::waitChild;
using testing::writePng;

const std::string kBin = OVERSEER_BIN_DIR;
constexpr int kMainW = 1024;
constexpr int kMainH = 528;
constexpr int kMonW = 120;
constexpr int kMonH = 90;
constexpr int kCell = 16;
constexpr uint32_t kGreen = 0x00FE00;  // opaque colours are drawn 255 -> 254
constexpr uint32_t kWhite = 0xFEFEFE;

struct Cell {
    int x;
    int y;
};

// A room of 7 x 5 floor cells (x 11..17, y 6..10) inside its walls, the
// room and its walls explored, the rest of the level fogged.
ScenarioBuilder room(Cell party, Facing facing) {
    ScenarioBuilder b;
    b.indoor().mission(2).planet(7).party(party.x, party.y, facing);
    // clang-format off
    b.rows(10, 5, {"#########",
                   "#.......#",
                   "#.......#",
                   "#.......#",
                   "#.......#",
                   "#.......#",
                   "#########"});
    // clang-format on
    for (int y = 5; y <= 11; ++y)
        for (int x = 10; x <= 18; ++x) b.explored(x, y);
    return b;
}

// The route target, and the party before and after it steps forward.
constexpr Cell kTarget{12, 6};
constexpr Cell kStart{12, 10};  // facing east: the next step (north) is to its left
constexpr Cell kMoved{12, 8};   // facing north: the next step is straight ahead

bool same(const Picture& a, const Picture& b) { return differences(a, b) == 0; }

std::vector<uint32_t> cellBlock(const Picture& p, Cell c) {
    std::vector<uint32_t> block;
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) block.push_back(p.at(kCell * c.x + x, kCell * c.y + y));
    return block;
}

int countIn(const Picture& p, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += p.at(x, y) == colour;
    return n;
}

int greenIn(const Picture& p, Cell c) {
    return countIn(p, kGreen, kCell * c.x, kCell * c.y, kCell * c.x + kCell, kCell * c.y + kCell);
}

// Which way the monitor's yellow arrow points, as the player reads it. One
// straight ahead or back stands evenly about the vertical through the centre
// (x = 60), its narrow tip at the top or the bottom; one to a side has its
// tall head at that end. Its pixels are anti-aliased, so any strong yellow
// counts. "none" without an arrow.
std::string arrowDirection(const Picture& p) {
    const auto yellow = [&](int x, int y) {
        const uint32_t v = p.at(x, y);
        return (v >> 16) > 160 && ((v >> 8) & 0xFF) > 160 && (v & 0xFF) < 64;
    };
    std::vector<int> rowWidth, columnHeight;
    bool even = true;
    for (int y = 0; y < p.height; ++y) {
        int lo = p.width, hi = -1;
        for (int x = 0; x < p.width; ++x)
            if (yellow(x, y)) lo = std::min(lo, x), hi = std::max(hi, x);
        if (hi < 0) continue;
        rowWidth.push_back(hi - lo + 1);
        even = even && std::abs(lo + hi - 120) <= 4;
    }
    for (int x = 0; x < p.width; ++x) {
        int lo = p.height, hi = -1;
        for (int y = 0; y < p.height; ++y)
            if (yellow(x, y)) lo = std::min(lo, y), hi = std::max(hi, y);
        if (hi >= 0) columnHeight.push_back(hi - lo + 1);
    }
    if (rowWidth.size() < 5) return "none";
    if (even) return rowWidth.front() < rowWidth.back() ? "up" : "down";
    const size_t third = columnHeight.size() / 3;
    const int leftEnd = *std::max_element(columnHeight.begin(), columnHeight.begin() + third);
    const int rightEnd = *std::max_element(columnHeight.end() - third, columnHeight.end());
    return leftEnd > rightEnd ? "left" : "right";
}

// Runs a tool to its end; its exit code, with what it said on standard error
// after a colon when that is not 0.
std::string runTool(const std::vector<std::string>& argv) {
    const Child child = spawnChild(argv);
    const int code = waitChild(child, 10000);
    std::string result = std::to_string(code);
    if (code != 0) result += ": " + readFile(child.errPath);
    std::remove(child.outPath.c_str());
    std::remove(child.errPath.c_str());
    return result;
}

std::string cellText(Cell c) { return std::to_string(c.x) + "," + std::to_string(c.y); }

class EndToEnd : public ::testing::Test {
protected:
    void TearDown() override {
        if (overseer.pid > 0) {
            kill(overseer.pid, SIGKILL);
            waitChild(overseer);
            std::remove(overseer.outPath.c_str());
            std::remove(overseer.errPath.c_str());
        }
        emulator.reset();
        if (HasFailure() || IsSkipped()) {
            // Leave what the screen showed and what was expected for a look.
            const std::string keep = "/tmp/overseer-e2e-" + std::to_string(getpid());
            std::filesystem::create_directories(keep);
            for (const auto& [name, picture] : kept) writePng(keep + "/" + name + ".png", picture);
            std::filesystem::copy(dir.path(), keep, std::filesystem::copy_options::overwrite_existing);
            std::fprintf(stderr, "pictures kept in %s\n", keep.c_str());
        }
    }

    // The pictures overseer-inspect draws of both windows for a RAM image.
    std::pair<Picture, Picture> expected(const std::string& name, const std::vector<uint8_t>& ram,
                                         std::optional<Cell> target, std::optional<Cell> cursor) {
        const std::string base = (dir.path() / name).string();
        demo::RamImageFile file(dir, ram, name + ".ram");
        std::vector<std::string> argv{
            kBin + "/overseer-inspect", file.path(), "--main", base + "-main.png", "--monitor", base + "-monitor.png"};
        if (target) argv.insert(argv.end(), {"--target", cellText(*target)});
        if (cursor) argv.insert(argv.end(), {"--cursor", cellText(*cursor)});
        const Child child = spawnChild(argv, kBin);
        const int code = waitChild(child, 30000);
        EXPECT_EQ(code, 0) << readFile(child.errPath);
        std::remove(child.outPath.c_str());
        std::remove(child.errPath.c_str());
        std::pair<Picture, Picture> p{readPng(base + "-main.png"), readPng(base + "-monitor.png")};
        kept.emplace_back(name + "-expected-main", p.first);
        kept.emplace_back(name + "-expected-monitor", p.second);
        return p;
    }

    // Polls the window until it shows the picture (the program ticks every
    // half second); the last screenshot either way.
    Picture waitForPicture(uint64_t window, const Picture& want, const std::string& name) {
        Picture live;
        demo::waitFor(
            [&] {
                live = screenshot(window, want.width, want.height);
                return same(live, want);
            },
            std::chrono::seconds(15));
        kept.emplace_back(name, live);
        return live;
    }

    bool anotherSteem() const {
        return !testing::otherEmulatorProcesses(emulator ? std::vector<int>{emulator->pid()} : std::vector<int>{})
                    .empty();
    }
    // Overseer reads the first Steem.exe in process-id order: one started
    // after ours does not matter while ours runs.
    bool steemBeforeOurs() const {
        for (int pid : testing::otherEmulatorProcesses({emulator->pid()}))
            if (pid < emulator->pid()) return true;
        return false;
    }

    demo::TempDir dir;
    std::unique_ptr<demo::Emulator> emulator;
    Child overseer;
    std::vector<std::pair<std::string, Picture>> kept;
};

TEST_F(EndToEnd, RouteClickedOnTheMapIsShownInBothWindowsAndSurvivesTheEmulatorRestarting) {
    // Other tests run their own emulators for a few seconds: wait for them.
    if (!demo::waitFor([&] { return !anotherSteem(); }, std::chrono::seconds(60)))
        GTEST_SKIP() << "another Steem.exe runs on this machine; overseer would read that one";

    const std::vector<uint8_t> startRam = room(kStart, Facing::East).build();
    const std::vector<uint8_t> movedRam = room(kMoved, Facing::North).build();
    const auto [plainMain, plainMonitor] = expected("start-untargeted", startRam, std::nullopt, std::nullopt);
    const auto [startMain, startMonitor] = expected("start", startRam, kTarget, kTarget);
    const auto [movedMain, movedMonitor] = expected("moved", movedRam, kTarget, kTarget);
    ASSERT_EQ(plainMain.width, kMainW);
    ASSERT_EQ(startMonitor.width, kMonW);
    ASSERT_EQ(movedMain.height, kMainH);

    // The emulator serves the file, and serves it anew when it changes.
    demo::RamImageFile served(dir, startRam);
    emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{served.path()});

    // As the README starts it: from the build's bin directory, where icons.png
    // and font.png lie. The pointer is kept off the windows until the click.
    ASSERT_EQ(runTool({"xdotool", "mousemove", "1279", "1023"}), "0");
    bool otherSeen = steemBeforeOurs();
    overseer = spawnChild({testing::kOverseer}, kBin);
    uint64_t mainWindow = 0;
    uint64_t monitorWindow = 0;
    if (!demo::waitFor(
            [&] {
                otherSeen = otherSeen || steemBeforeOurs();
                mainWindow = testing::xFindWindowOf(overseer.pid, "Overseer");
                monitorWindow = testing::xFindWindowOf(overseer.pid, "Overseer Monitor");
                return mainWindow && monitorWindow;
            },
            std::chrono::seconds(30))) {
        // A Steem.exe of another test, started just before overseer, may have
        // been found first (one without the Atari's RAM gets a message box).
        if (otherSeen || steemBeforeOurs())
            GTEST_SKIP() << "another Steem.exe runs on this machine; overseer may read that one";
        const Child list = spawnChild({"sh",
                                       "-c",
                                       "for w in $(xdotool search --pid " + std::to_string(overseer.pid) +
                                           "); do xdotool getwindowname $w; done"});
        waitChild(list, 10000);
        FAIL() << "the windows did not appear; its windows: [" << readFile(list.outPath) << "]; overseer "
               << (waitpid(overseer.pid, nullptr, WNOHANG) == 0 ? "runs" : "has ended")
               << " and said: " << readFile(overseer.errPath);
    }
    if (steemBeforeOurs()) GTEST_SKIP() << "another Steem.exe started on this machine; overseer may read that one";
    // The monitor opens over the main window, always on top; the player moves
    // it aside to the screen's bottom-right corner (the main window, centred,
    // does not reach there), and the main window repaints what it uncovers.
    ASSERT_EQ(runTool({"xdotool", "windowmove", std::to_string(monitorWindow), "1150", "924"}), "0");

    // The map of the room with the party in it, before any click.
    {
        const Picture live = waitForPicture(mainWindow, plainMain, "start-untargeted-live-main");
        ASSERT_EQ(differences(live, plainMain), 0) << "the map never showed the room";
        // No target yet: no arrow on the monitor.
        const Picture monitor = waitForPicture(monitorWindow, plainMonitor, "start-untargeted-live-monitor");
        EXPECT_EQ(differences(monitor, plainMonitor), 0);
        EXPECT_EQ(arrowDirection(monitor), "none");
    }

    // The player clicks the target cell's centre.
    ASSERT_EQ(runTool({"xdotool",
                       "mousemove",
                       "--window",
                       std::to_string(mainWindow),
                       std::to_string(kCell * kTarget.x + 8),
                       std::to_string(kCell * kTarget.y + 8),
                       "click",
                       "1"}),
              "0");

    const Picture main = waitForPicture(mainWindow, startMain, "start-live-main");
    EXPECT_EQ(differences(main, startMain), 0) << "the main window is not what the program draws for this game";
    // What the player looks for, on its own: the party's icon at its cell
    // (unlike the bare floor of the room), the green line up the column to the
    // target and nowhere else, the white frame round the target.
    EXPECT_NE(cellBlock(main, kStart), cellBlock(main, Cell{16, 10}));
    for (const Cell c : {Cell{12, 7}, Cell{12, 8}, Cell{12, 9}}) {
        EXPECT_GE(greenIn(main, c), kCell) << "no route line through " << cellText(c);
    }
    for (const Cell c : {Cell{11, 8}, Cell{13, 8}, Cell{14, 6}, Cell{16, 10}}) {
        EXPECT_EQ(greenIn(main, c), 0) << "route line in " << cellText(c);
    }
    EXPECT_EQ(main.at(kCell * kTarget.x - 1, kCell * kTarget.y - 1), kWhite);
    EXPECT_EQ(main.at(kCell * kTarget.x + 15, kCell * kTarget.y + 15), kWhite);

    // The monitor: facing east, the step north is to the party's left.
    const Picture monitor = waitForPicture(monitorWindow, startMonitor, "start-live-monitor");
    EXPECT_EQ(differences(monitor, startMonitor), 0);
    EXPECT_EQ(arrowDirection(monitor), "left");

    // The emulator goes away: the windows stay as they were, no message, the
    // program keeps running. (Any other Steem.exe would be picked up now.)
    if (!demo::waitFor([&] { return !anotherSteem(); }, std::chrono::seconds(60)))
        GTEST_SKIP() << "another Steem.exe runs on this machine; overseer would turn to it";
    emulator->stop();
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const Picture mainNow = screenshot(mainWindow, kMainW, kMainH);
        const Picture monitorNow = screenshot(monitorWindow, kMonW, kMonH);
        const int mainChanged = differences(mainNow, startMain);
        const int monitorChanged = differences(monitorNow, startMonitor);
        if (mainChanged || monitorChanged) {
            kept.emplace_back("stopped-live-main", mainNow);
            kept.emplace_back("stopped-live-monitor", monitorNow);
            if (anotherSteem())
                GTEST_SKIP() << "another Steem.exe started on this machine and overseer turned to it (" << mainChanged
                             << " and " << monitorChanged << " pixels changed)";
        }
        EXPECT_EQ(mainChanged, 0) << "after " << i + 1 << " looks";
        EXPECT_EQ(monitorChanged, 0) << "after " << i + 1 << " looks";
    }
    EXPECT_EQ(waitpid(overseer.pid, nullptr, WNOHANG), 0) << "overseer ended";
    EXPECT_EQ(testing::xFindWindowOf(overseer.pid, "Overseer"), mainWindow);
    EXPECT_EQ(testing::withoutAttachLines(readFile(overseer.errPath)), "");

    // It comes back with the party two steps on: the program finds it again by
    // itself, and both windows follow.
    served.write(movedRam);
    emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{served.path()});
    if (steemBeforeOurs()) GTEST_SKIP() << "another Steem.exe runs on this machine; overseer may read that one";
    const Picture movedLive = waitForPicture(mainWindow, movedMain, "moved-live-main");
    EXPECT_EQ(differences(movedLive, movedMain), 0) << "the map did not follow the emulator's return";
    EXPECT_NE(cellBlock(movedLive, kMoved), cellBlock(movedLive, kStart)) << "no party icon at its new cell";
    EXPECT_EQ(greenIn(movedLive, Cell{12, 9}), 0) << "the route still starts at the old cell";
    EXPECT_GE(greenIn(movedLive, Cell{12, 7}), kCell);
    const Picture movedMonitorLive = waitForPicture(monitorWindow, movedMonitor, "moved-live-monitor");
    EXPECT_EQ(differences(movedMonitorLive, movedMonitor), 0);
    EXPECT_EQ(arrowDirection(movedMonitorLive), "up") << "the arrow does not point ahead";
    EXPECT_EQ(testing::withoutAttachLines(readFile(overseer.errPath)), "");
}

}  // namespace
}  // namespace overseer
