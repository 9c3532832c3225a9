// The live view as a player uses it: the demo emulator serving a prepared
// game, overseer started with --serve, its page open in a real headless
// Chromium. The page must show exactly what overseer-inspect draws for the
// same RAM (the windows' own pixels), follow a new scene within a second,
// take a click on its map as a click on the main window, and come back by
// itself after overseer was restarted.
#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scenario/ScenarioBuilder.h"
#include "serve/RawHttp.h"
#include "serve/WebDriver.h"
#include "support/EmulatorProcesses.h"
#include "support/DemoEmulator.h"
#include "support/Overseer.h"
#include "support/Pictures.h"
#include "support/XSession.h"

namespace overseer {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::Picture;
using testing::readFile;
using testing::spawnChild;
using testing::waitChild;

const std::string kBin = OVERSEER_BIN_DIR;
constexpr int kCell = 16;

struct Cell {
    int x;
    int y;
};

// A room of 7 x 5 floor cells (x 11..17, y 6..10), explored, the rest fogged.
std::vector<uint8_t> room(Cell party, Facing facing) {
    ScenarioBuilder b;
    b.indoor().mission(2).planet(7).party(party.x, party.y, facing);
    b.rows(10, 5, {"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"});
    for (int y = 5; y <= 11; ++y)
        for (int x = 10; x <= 18; ++x) b.explored(x, y);
    return b.build();
}

constexpr Cell kTarget{12, 6};
constexpr Cell kStart{12, 10};
constexpr Cell kMoved{12, 8};

Picture pngPicture(const std::string& bytes) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return p;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        p.pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return p;
}

// A port nobody listens on now.
uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool hasProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hasProgram("chromedriver") || !std::filesystem::exists("/usr/bin/chromium"))
            GTEST_SKIP() << "chromium and chromium-driver are not installed (scripts/install-deps.sh)";
        if (!demo::waitFor([&] { return testing::otherEmulatorProcesses().empty(); }, 60s))
            GTEST_SKIP() << "another Steem.exe runs on this machine; overseer would read that one";
    }
    void TearDown() override {
        browser.reset();
        stopOverseer();
        emulator.reset();
        if (HasFailure()) {
            const std::string keep = "/tmp/overseer-serve-" + std::to_string(getpid());
            std::filesystem::create_directories(keep);
            for (const auto& [name, picture] : kept) testing::writePng(keep + "/" + name + ".png", picture);
            std::fprintf(stderr, "pictures kept in %s\n", keep.c_str());
        }
    }

    // Both pictures overseer-inspect draws for the RAM.
    std::pair<Picture, Picture> expected(const std::string& name, const std::vector<uint8_t>& ram,
                                         std::optional<Cell> target) {
        const std::string base = (dir.path() / name).string();
        demo::RamImageFile file(dir, ram, name + ".ram");
        std::vector<std::string> argv{kBin + "/overseer-inspect",
                                      file.path(),
                                      "--main",
                                      base + "-main.png",
                                      "--monitor",
                                      base + "-monitor.png",
                                      "--json",
                                      base + ".json"};
        if (target) {
            const std::string cell = std::to_string(target->x) + "," + std::to_string(target->y);
            argv.insert(argv.end(), {"--target", cell, "--cursor", cell});
        }
        const Child child = spawnChild(argv, kBin);
        EXPECT_EQ(waitChild(child, 30000), 0) << readFile(child.errPath);
        std::remove(child.outPath.c_str());
        std::remove(child.errPath.c_str());
        return {testing::readPng(base + "-main.png"), testing::readPng(base + "-monitor.png")};
    }

    void startOverseer(uint16_t fixedPort) {
        overseer = spawnChild({testing::kOverseer, "--serve", std::to_string(fixedPort)}, kBin);
        const std::string line =
            testing::waitForLine(overseer.errPath, "overseer: the live view is at http://127.0.0.1:", 20000);
        ASSERT_FALSE(line.empty()) << readFile(overseer.errPath);
        port = static_cast<uint16_t>(std::atoi(line.substr(line.rfind(':') + 1).c_str()));
        ASSERT_GT(port, 0) << line;
    }
    void stopOverseer() {
        if (overseer.pid > 0) {
            ::kill(overseer.pid, SIGTERM);
            if (waitChild(overseer, 5000) < 0) ::kill(overseer.pid, SIGKILL);
            std::remove(overseer.outPath.c_str());
            std::remove(overseer.errPath.c_str());
            overseer.pid = -1;
        }
    }

    // The page's canvas (0 the main window, 1 the monitor) as drawn now.
    Picture canvas(int which) {
        const std::string data =
            browser
                ->run("return document.getElementsByTagName('canvas')[arguments[0]].toDataURL('image/png');", {which})
                .get<std::string>();
        return pngPicture(testing::Browser::decodeBase64(data.substr(data.find(',') + 1)));
    }

    // Waits until the canvas shows the picture; how long it took, or nullopt.
    std::optional<std::chrono::milliseconds> waitForCanvas(int which, const Picture& want, const std::string& name,
                                                           std::chrono::milliseconds timeout = 15s) {
        const auto start = std::chrono::steady_clock::now();
        Picture now;
        while (std::chrono::steady_clock::now() - start < timeout) {
            now = canvas(which);
            if (testing::differences(now, want, 0) == 0)
                return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            std::this_thread::sleep_for(20ms);
        }
        kept.emplace_back(name + "-page", now);
        kept.emplace_back(name + "-expected", want);
        return std::nullopt;
    }

    std::string pageUrl(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    demo::TempDir dir;
    std::unique_ptr<demo::Emulator> emulator;
    Child overseer;
    uint16_t port = 0;
    std::unique_ptr<testing::Browser> browser;
    std::vector<std::pair<std::string, Picture>> kept;
};

TEST_F(Browser, ThePageShowsTheWindowsFollowsTheGameTakesClicksAndComesBack) {
    const std::vector<uint8_t> startRam = room(kStart, Facing::East);
    const std::vector<uint8_t> movedRam = room(kMoved, Facing::North);
    const auto [plainMain, plainMonitor] = expected("plain", startRam, std::nullopt);
    const auto [targetMain, targetMonitor] = expected("target", startRam, kTarget);
    const auto [movedMain, movedMonitor] = expected("moved", movedRam, kTarget);
    const auto [movedPlainMain, movedPlainMonitor] = expected("moved-plain", movedRam, std::nullopt);
    ASSERT_EQ(plainMain.width, 1024);

    demo::RamImageFile served(dir, startRam);
    emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{served.path()});
    // The pointer is kept off the windows.
    waitChild(spawnChild({"xdotool", "mousemove", "1279", "1023"}), 5000);
    startOverseer(0);
    uint64_t mainWindow = 0;
    ASSERT_TRUE(demo::waitFor(
        [&] {
            mainWindow = testing::xFindWindowOf(overseer.pid, "Overseer");
            return mainWindow != 0 && testing::xFindWindowOf(overseer.pid, "Overseer Monitor") != 0;
        },
        20s));
    // The monitor, always on top, is moved off the main window.
    waitChild(spawnChild({"xdotool",
                          "windowmove",
                          std::to_string(testing::xFindWindowOf(overseer.pid, "Overseer Monitor")),
                          "1150",
                          "924"}),
              5000);

    browser = std::make_unique<testing::Browser>(freePort(), 1100, 1100);
    browser->open(pageUrl());
    // 1. The page shows both windows exactly as the program draws them.
    ASSERT_TRUE(waitForCanvas(0, plainMain, "plain-main")) << "the page's map is not the window's picture";
    ASSERT_TRUE(waitForCanvas(1, plainMonitor, "plain-monitor"));
    EXPECT_EQ(browser->run("return document.body.classList.contains('down');"), false);

    // So do the pictures and the state for scripts.
    const std::string mapPng = testing::bodyOf(testing::roundTrip(port, testing::get(port, "/map.png")));
    EXPECT_EQ(testing::differences(pngPicture(mapPng), plainMain, 0), 0);
    const std::string monitorPng = testing::bodyOf(testing::roundTrip(port, testing::get(port, "/monitor.png")));
    EXPECT_EQ(testing::differences(pngPicture(monitorPng), plainMonitor, 0), 0);
    nlohmann::ordered_json state =
        nlohmann::ordered_json::parse(testing::bodyOf(testing::roundTrip(port, testing::get(port, "/state.json"))));
    ASSERT_TRUE(state.contains("emulator")) << state.dump().substr(0, 200);
    EXPECT_EQ(state["emulator"]["pid"], emulator->pid());
    state.erase("emulator");
    const nlohmann::ordered_json inspected =
        nlohmann::ordered_json::parse(readFile((dir.path() / "plain.json").string()));
    EXPECT_EQ(state, inspected) << "the live state is not the account overseer-inspect gives";

    // 2. A click on the page's map at the target cell: the route appears in
    //    the desktop window and on the page.
    const double scale = browser
                             ->run(
                                 "const r = document.getElementById('map').getBoundingClientRect();"
                                 "return r.width / 1024;")
                             .get<double>();
    browser->clickAt(
        "#map", static_cast<int>((kCell * kTarget.x + 8) * scale), static_cast<int>((kCell * kTarget.y + 8) * scale));
    ASSERT_TRUE(waitForCanvas(0, targetMain, "target-main")) << "the click did not set the route target";
    EXPECT_TRUE(waitForCanvas(1, targetMonitor, "target-monitor"));
    Picture desktop;
    const bool shown = demo::waitFor(
        [&] {
            desktop = testing::screenshot(mainWindow, 1024, 528);
            return testing::differences(desktop, targetMain, 0) == 0;
        },
        10s);
    if (!shown) kept.emplace_back("target-desktop", desktop);
    ASSERT_TRUE(shown) << "the desktop window does not show the route";

    // The page as the README shows it.
    if (const char* shot = std::getenv("OVERSEER_PAGE_SCREENSHOT")) {
        std::ofstream(shot, std::ios::binary) << browser->screenshot();
    }

    // 3. A new scene in the emulator reaches the page within a second of the
    //    window showing it (the window follows at its next tick). The whole
    //    way, from the emulator's RAM to the page, is printed as measured.
    const auto written = std::chrono::steady_clock::now();
    served.write(movedRam);
    Picture window;
    const bool windowShown = demo::waitFor(
        [&] {
            window = testing::screenshot(mainWindow, 1024, 528);
            return testing::differences(window, movedMain, 0) == 0;
        },
        10s);
    if (!windowShown) kept.emplace_back("moved-desktop", window);
    ASSERT_TRUE(windowShown) << "the desktop window did not follow the new scene";
    const auto took = waitForCanvas(0, movedMain, "moved-main", 5s);
    ASSERT_TRUE(took) << "the new scene never reached the page";
    EXPECT_LE(*took, 1000ms) << "the page followed the window only after " << took->count() << " ms";
    const auto latency =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - written);
    std::fprintf(stderr,
                 "from the emulator's RAM to the page: %lld ms (the page after the window: %lld ms)\n",
                 static_cast<long long>(latency.count()),
                 static_cast<long long>(took->count()));
    EXPECT_TRUE(waitForCanvas(1, movedMonitor, "moved-monitor"));

    // 4. Overseer ends: the page says so; it is started again on the same
    //    port: the page comes back by itself (without the target, which the
    //    new start does not know).
    const uint16_t samePort = port;
    stopOverseer();
    EXPECT_TRUE(
        demo::waitFor([&] { return browser->run("return document.body.classList.contains('down');") == true; }, 10s))
        << "the page does not say it lost the connection";
    EXPECT_NE(browser->screenshot().size(), 0u);
    startOverseer(samePort);
    EXPECT_TRUE(waitForCanvas(0, movedPlainMain, "restarted-main", 20s)) << "the page did not come back";
    EXPECT_TRUE(waitForCanvas(1, movedPlainMonitor, "restarted-monitor"));
    EXPECT_EQ(browser->run("return document.body.classList.contains('down');"), false);
}

}  // namespace
}  // namespace overseer
