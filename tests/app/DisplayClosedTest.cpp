// The X server ending under a running Overseer (a logout, a crashed session):
// the program says so in one line and ends at once with a non-zero code, with
// and without the live view, every time. Each run has an X server of its own,
// which the test kills.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "atlas/AtlasFormat.h"
#include "support/ChildProcess.h"
#include "support/DemoEmulator.h"
#include "support/Overseer.h"

namespace overseer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kBin = OVERSEER_BIN_DIR;

// An Xvfb of this test's own, on a display number it picks itself.
class PrivateX {
public:
    PrivateX() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        testing::ChildSetup setup;
        setup.out = fds[1];
        setup.err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        setup.endWithUs = true;
        try {
            pid_ = testing::startChild(
                {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, setup);
        } catch (...) {
            pid_ = -1;
        }
        ::close(fds[1]);
        ::close(setup.err);
        // The server writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~PrivateX() { kill(SIGKILL); }
    PrivateX(const PrivateX&) = delete;
    PrivateX& operator=(const PrivateX&) = delete;

    // ":N"; empty when the server did not start.
    const std::string& name() const { return name_; }
    // Ends the server with the signal and reaps it.
    void kill(int signal) { testing::stopChild(pid_, signal); }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// How many top-level windows of these titles the display shows.
int viewableWindows(const std::string& display, const std::vector<std::string>& titles) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return 0;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    int found = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(x, children[i], &name) && name &&
                std::find(titles.begin(), titles.end(), name) != titles.end() &&
                XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable) {
                ++found;
            }
            if (name) XFree(name);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(x);
    return found;
}

class DisplayClosed : public ::testing::Test {
protected:
    void SetUp() override {
        // Whichever emulator it reads (another test's may run beside), the
        // windows show.
        emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{"--scenario", "base"});
    }
    void TearDown() override {
        if (overseer.pid > 0) {
            ::kill(overseer.pid, SIGKILL);
            testing::waitChild(overseer);
        }
        forget();
    }
    // The atlas file the program wrote holds the one base it showed, as last
    // seen at the end: the tick's own saves come at most every few seconds
    // (the first at once), so only a save at the end has the later ticks.
    void expectAtlasSavedAtTheEnd() {
        const AtlasParse parse = atlasFromJson(testing::readFile(atlasPath));
        ASSERT_TRUE(parse.ok()) << parse.error;
        ASSERT_EQ(parse.areas.size(), 1u);
        const AreaRecord& area = parse.areas.begin()->second;
        EXPECT_GT(area.lastSeen, area.firstSeen) << "the ticks after the first save were not saved";
    }
    void forget() {
        std::remove(atlasPath.c_str());
        if (!overseer.outPath.empty()) std::remove(overseer.outPath.c_str());
        if (!overseer.errPath.empty()) std::remove(overseer.errPath.c_str());
        overseer = {};
    }

    // Starts overseer on the display and waits until both windows show.
    void startOn(const std::string& display, const std::vector<std::string>& arguments) {
        // Every end saves the atlas: the base the demo shows is in it.
        std::vector<std::string> argv{
            testing::kOverseer, "--atlas", atlasPath, "--process", std::to_string(emulator->pid())};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        overseer = testing::spawnChild(argv, kBin, {"DISPLAY=" + display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        const bool shown = demo::waitFor(
            [&] {
                return viewableWindows(display, {"Overseer", "Overseer Monitor"}) == 2;
            },
            30s);
        ASSERT_TRUE(shown) << "overseer's windows did not show; it said: " << testing::readFile(overseer.errPath);
    }

    std::unique_ptr<demo::Emulator> emulator;
    testing::Child overseer;
    const std::string atlasPath = "/tmp/overseer-display-closed-" + std::to_string(::getpid()) + ".json";
};

TEST_F(DisplayClosed, TheProgramEndsAtOnceWithOneLineAndANonZeroCodeEveryTime) {
    constexpr int kRuns = 10;
    const std::vector<std::string> serving[] = {{}, {"--serve", "0"}};
    auto slowest = 0ms;
    for (int run = 0; run < kRuns; ++run) {
        const std::vector<std::string>& arguments = serving[run % 2];
        // The server crashes (killed) or ends in order (a logout).
        const int signal = run % 4 < 2 ? SIGKILL : SIGTERM;
        SCOPED_TRACE("run " + std::to_string(run + 1) + (arguments.empty() ? "" : ", serving") +
                     (signal == SIGKILL ? ", X server killed" : ", X server ended"));
        PrivateX x;
        ASSERT_FALSE(x.name().empty()) << "no private Xvfb";
        startOn(x.name(), arguments);
        if (HasFatalFailure()) return;
        // Let it settle into its loop and tick a few times.
        std::this_thread::sleep_for(1200ms);

        const auto killed = Clock::now();
        x.kill(signal);
        const int code = testing::waitChild(overseer, 10000);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
        overseer.pid = -1;
        slowest = std::max(slowest, took);
        const std::string err = testing::readFile(overseer.errPath);
        EXPECT_EQ(code, 1) << "-1: still running after 10 s; it said: " << err;
        EXPECT_LE(took, 2000ms);
        EXPECT_NE(err.find("overseer: the display closed\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("Assertion"), std::string::npos) << err;
        expectAtlasSavedAtTheEnd();
        forget();
    }
    std::fprintf(stderr, "the slowest end after the X server went: %lld ms\n", static_cast<long long>(slowest.count()));
}

TEST_F(DisplayClosed, AnEndAskedForStillEndsWithCodeZero) {
    PrivateX x;
    ASSERT_FALSE(x.name().empty()) << "no private Xvfb";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        startOn(x.name(), {"--serve", "0"});
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(1200ms);
        ::kill(overseer.pid, signal);
        EXPECT_EQ(testing::waitChild(overseer, 10000), 0);
        overseer.pid = -1;
        EXPECT_EQ(testing::readFile(overseer.errPath).find("display closed"), std::string::npos);
        expectAtlasSavedAtTheEnd();
        forget();
    }
}

}  // namespace
}  // namespace overseer
