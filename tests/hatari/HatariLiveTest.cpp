// The program as a player uses it beside a real Hatari: Overseer started the
// way the README starts it, a game's RAM put into the running machine through
// Hatari's command FIFO, and the main window read back from the screen and
// compared with what overseer-inspect draws for the same RAM. Then the
// machine changes under the running program: a new scene, a cold reset (the
// RAM block moves), Hatari killed and started again; each time the program
// must follow by itself.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scenario/DemoScenarios.h"
#include "support/EmulatorProcesses.h"
#include "support/Hatari.h"
#include "support/Pictures.h"
#include "support/ChildProcess.h"
#include "support/XSession.h"
#include "views/ViewGeometry.h"

namespace overseer {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::Hatari;
using testing::Picture;

const std::string kBin = OVERSEER_BIN_DIR;
constexpr int kMainW = view::kMainWidth;
constexpr int kMainH = view::kMainHeight;
// The program reads the emulator every half second.
constexpr auto kTick = std::chrono::milliseconds(500);

// What the program says on standard error each time it attaches: the lines
// that name the process.
std::vector<std::string> attachLines(const std::string& said, pid_t pid) {
    std::vector<std::string> lines;
    std::istringstream in(said);
    const std::regex named("(^|[^0-9])" + std::to_string(pid) + "([^0-9]|$)");
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, named)) lines.push_back(line);
    return lines;
}

// The block's address in an attach line: its last hexadecimal number.
std::string addressIn(const std::string& line) {
    std::string last;
    const std::regex hex("0x[0-9a-fA-F]+");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), hex); it != std::sregex_iterator(); ++it)
        last = it->str();
    return last;
}

class HatariLive : public ::testing::Test {
protected:
    void TearDown() override {
        if (overseer.pid > 0) {
            ::kill(overseer.pid, SIGTERM);
            testing::waitChild(overseer, 5000);
        }
        machine.reset();
        if (HasFailure()) {
            const std::string keep = "/tmp/overseer-hatari-" + std::to_string(::getpid());
            fs::create_directories(keep);
            for (const auto& [name, picture] : kept) testing::writePng(keep + "/" + name + ".png", picture);
            fs::copy(dir.path(), keep, fs::copy_options::overwrite_existing);
            if (overseer.pid > 0)
                fs::copy(overseer.errPath, keep + "/overseer.err", fs::copy_options::overwrite_existing);
            std::fprintf(stderr, "pictures kept in %s\n", keep.c_str());
        }
        if (overseer.pid > 0) {
            fs::remove(overseer.outPath);
            fs::remove(overseer.errPath);
        }
    }

    // The main window overseer-inspect draws for a RAM image.
    Picture expected(const std::string& name, const std::vector<std::uint8_t>& ram) {
        const std::string base = (dir.path() / name).string();
        demo::RamImageFile file(dir, ram, name + ".ram");
        const Child child =
            testing::spawnChild({kBin + "/overseer-inspect", file.path(), "--main", base + ".png"}, kBin);
        EXPECT_EQ(testing::waitChild(child, 30000), 0) << testing::readFile(child.errPath);
        fs::remove(child.outPath);
        fs::remove(child.errPath);
        Picture p = testing::readPng(base + ".png");
        kept.emplace_back(name + "-expected", p);
        return p;
    }

    // Polls the main window until it shows the picture; how long after since
    // the screenshot that showed it was begun (nothing when it never did).
    std::optional<std::chrono::milliseconds> waitForPicture(const Picture& want, const std::string& name,
                                                            std::chrono::steady_clock::time_point since,
                                                            std::chrono::seconds timeout = std::chrono::seconds(15)) {
        Picture live;
        std::chrono::steady_clock::time_point taken;
        lastNotShown = since;
        const bool shown = demo::waitFor(
            [&] {
                if (taken > since) lastNotShown = taken;
                taken = std::chrono::steady_clock::now();
                live = testing::screenshot(mainWindow, kMainW, kMainH);
                return testing::differences(live, want, 1) == 0;
            },
            timeout);
        kept.emplace_back(name + "-live", live);
        if (!shown) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(taken - since);
    }

    std::string said() const { return testing::readFile(overseer.errPath); }
    bool overseerRuns() const { return ::waitpid(overseer.pid, nullptr, WNOHANG) == 0; }
    bool anotherEmulator() const { return !testing::otherEmulatorProcesses({machine ? machine->pid() : 0}).empty(); }
    // Whether the program's last attach was to some other emulator (another
    // test's, started while it was looking).
    bool tookAnother() const {
        std::string last;
        std::istringstream in(said());
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("Found the Atari RAM")) last = line;
        return !last.empty() && attachLines(last, machine->pid()).empty();
    }

    demo::TempDir dir;
    std::unique_ptr<Hatari> machine;
    Child overseer;
    uint64_t mainWindow = 0;
    // When the last screenshot that did not show the picture waitForPicture
    // waited for was begun (its since when the first did).
    std::chrono::steady_clock::time_point lastNotShown;
    std::vector<std::pair<std::string, Picture>> kept;
};

TEST_F(HatariLive, TheWindowFollowsTheMachineThroughNewScenesAColdResetAndARestart) {
    // The link takes a STEem before any Hatari, and the first Hatari in
    // process-id order: wait for other tests' emulators to end.
    if (!demo::waitFor([&] { return !anotherEmulator(); }, std::chrono::seconds(60)))
        GTEST_SKIP() << "another emulator runs on this machine; overseer would read that one";

    const std::vector<std::uint8_t> base = demoBase().build();
    const std::vector<std::uint8_t> outdoor = demoOutdoor().build();
    const std::vector<std::uint8_t> station = demoStation().build();
    const Picture baseMain = expected("base", base);
    const Picture outdoorMain = expected("outdoor", outdoor);
    const Picture stationMain = expected("station", station);
    ASSERT_EQ(baseMain.width, kMainW);
    ASSERT_NE(testing::differences(baseMain, outdoorMain, 1), 0);
    ASSERT_NE(testing::differences(outdoorMain, stationMain, 1), 0);

    machine = std::make_unique<Hatari>();
    machine->load(base);

    // As the README starts it, from the build's bin directory; the pointer
    // kept off the windows.
    const Child pointer = testing::spawnChild({"xdotool", "mousemove", "1279", "1023"});
    ASSERT_EQ(testing::waitChild(pointer, 10000), 0);
    overseer = testing::spawnChild({kBin + "/overseer"}, kBin);
    uint64_t monitorWindow = 0;
    ASSERT_TRUE(demo::waitFor(
                    [&] {
                        mainWindow = testing::xFindWindowOf(overseer.pid, "Overseer");
                        monitorWindow = testing::xFindWindowOf(overseer.pid, "Overseer Monitor");
                        const bool attached = said().find("Found the Atari RAM") != std::string::npos;
                        return (mainWindow && monitorWindow && attached) || !overseerRuns();
                    },
                    std::chrono::seconds(30)) &&
                mainWindow && monitorWindow)
        << "the windows did not appear; overseer said: " << said();
    if (tookAnother()) GTEST_SKIP() << "another emulator started on this machine and overseer took it: " << said();
    // The monitor opens over the main window, always on top: moved aside.
    const Child move = testing::spawnChild({"xdotool", "windowmove", std::to_string(monitorWindow), "1150", "924"});
    ASSERT_EQ(testing::waitChild(move, 10000), 0);

    // 1. The scene in the machine when the program started.
    if (!waitForPicture(baseMain, "base", std::chrono::steady_clock::now())) {
        if (tookAnother()) GTEST_SKIP() << "another emulator on this machine was found instead: " << said();
        FAIL() << "the main window never showed the game in Hatari";
    }
    const std::vector<std::string> first = attachLines(said(), machine->pid());
    ASSERT_EQ(first.size(), 1u) << "one attach line naming Hatari's process; overseer said: " << said();
    EXPECT_NE(first[0].find("hatari"), std::string::npos) << first[0];

    // 2. A new scene shows within two ticks of going in.
    const auto put = std::chrono::steady_clock::now();
    machine->put(outdoor);
    const auto shownAfter = waitForPicture(outdoorMain, "outdoor", put);
    ASSERT_TRUE(shownAfter) << "the new scene never showed";
    RecordProperty("newSceneShownAfterMs", static_cast<int>(shownAfter->count()));
    std::printf("the new scene showed %lld ms after it went in\n", static_cast<long long>(shownAfter->count()));
    // The verdict leaves out how long a screenshot takes (each reads the whole
    // window): a screenshot begun once the new scene showed would have shown
    // it, so the last one that did not was begun before it showed.
    const auto oldSeenAfter = std::chrono::duration_cast<std::chrono::milliseconds>(lastNotShown - put);
    RecordProperty("oldSceneLastSeenAfterMs", static_cast<int>(oldSeenAfter.count()));
    EXPECT_LT(oldSeenAfter / kTick, 2) << "the old scene still showed " << oldSeenAfter.count()
                                       << " ms (two ticks or more) after the new one went in";

    // 3. A cold reset: Hatari frees the RAM and allocates it anew, and the
    //    ROM boots again; nothing of the game survives it. The program finds
    //    the new block by itself and shows the scene put into it.
    machine->coldReset();
    EXPECT_TRUE(machine->holdsGame(std::vector<std::uint8_t>(base.size(), 0))) << "the cold reset left game bytes";
    machine->load(station);
    if (!waitForPicture(stationMain, "station", std::chrono::steady_clock::now())) {
        if (tookAnother()) GTEST_SKIP() << "another emulator on this machine was found instead: " << said();
        FAIL() << "the program did not follow the cold reset; it said: " << said();
    }
    const std::vector<std::string> second = attachLines(said(), machine->pid());
    ASSERT_GE(second.size(), 2u) << "a second attach line for the moved block; overseer said: " << said();
    EXPECT_NE(addressIn(second.back()), addressIn(second.front())) << "the block did not move";

    // 3b. A second cold reset: now the block lies in the heap, and the freed
    //     one keeps its system variables there; only its standing still tells
    //     it from the new one. The program moves within the still time and a
    //     look.
    machine->coldReset();
    machine->load(outdoor);
    if (!waitForPicture(outdoorMain, "second-reset", std::chrono::steady_clock::now(), std::chrono::seconds(30))) {
        if (tookAnother()) GTEST_SKIP() << "another emulator on this machine was found instead: " << said();
        FAIL() << "the program did not follow the second cold reset; it said: " << said();
    }
    const std::vector<std::string> third = attachLines(said(), machine->pid());
    // The allocator may give the new block the old one's place: then the
    // program reads on where it was.
    if (third.size() > second.size()) {
        EXPECT_NE(addressIn(third.back()), addressIn(second.back())) << said();
    }

    // 4. Hatari killed: the window keeps its last picture, the program runs on.
    const pid_t gone = machine->pid();
    machine->stop(SIGKILL);
    std::this_thread::sleep_for(3 * kTick);
    kept.emplace_back("killed-live", testing::screenshot(mainWindow, kMainW, kMainH));
    EXPECT_EQ(testing::differences(kept.back().second, outdoorMain, 1), 0) << "the picture changed with Hatari gone";
    EXPECT_TRUE(overseerRuns());

    // 5. Hatari started again (a new process, a new block): found by itself.
    machine = std::make_unique<Hatari>();
    ASSERT_NE(machine->pid(), gone);
    machine->load(base);
    if (!waitForPicture(baseMain, "restarted", std::chrono::steady_clock::now())) {
        if (tookAnother()) GTEST_SKIP() << "another emulator on this machine was found instead: " << said();
        FAIL() << "the program did not find the new Hatari; it said: " << said();
    }
    EXPECT_EQ(attachLines(said(), machine->pid()).size(), 1u) << said();
    EXPECT_TRUE(overseerRuns());
}

}  // namespace
}  // namespace overseer
