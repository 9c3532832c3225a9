// The live view as a player uses it: the demo emulator serving a prepared
// game, overseer started with --serve, its page open in a real headless
// Chromium. The page must show exactly what overseer-inspect draws for the
// same RAM (the windows' own pixels), follow a new scene within a second,
// take a click on its map as a click on the main window, and come back by
// itself after overseer was restarted. The page for each kind of screen, the
// status line and the stream views are checked the same way.
//
// With OVERSEER_PAGE_SHOTS=DIR the tests keep their screenshots there (the
// README's pictures: OVERSEER_PAGE_SHOTS=$PWD/docs build/default/bin/test_serve
// --gtest_filter='Browser.*' under scripts/with-xvfb.sh).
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
#include <tuple>
#include <vector>

#include "atlas/AtlasExport.h"
#include "game/LocationKind.h"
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

// A room of 7 x 5 floor cells (x 11..17, y 6..10), explored unless told
// otherwise, the rest fogged.
std::vector<uint8_t> room(Cell party, Facing facing, bool explored = true) {
    ScenarioBuilder b;
    b.indoor().mission(2).planet(7).party(party.x, party.y, facing);
    b.rows(10, 5, {"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"});
    for (int y = 5; y <= 11 && explored; ++y)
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

// The alpha of each pixel of a PNG (the screenshot of a transparent page).
std::vector<uint8_t> alphaOf(const std::string& bytes, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    width = height = 0;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<uint8_t> alpha;
    for (std::size_t i = 3; i < rgba.size(); i += 4) alpha.push_back(rgba[i]);
    return alpha;
}

// The room with a closed door in its middle row, its lock in the top wall.
constexpr Cell kDoor{14, 8};
constexpr Cell kLock{14, 5};
std::vector<uint8_t> roomWithDoor() {
    ScenarioBuilder b;
    b.indoor().mission(2).planet(7).party(kStart.x, kStart.y, Facing::East);
    b.rows(10, 5, {"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"});
    b.door(kLock.x, kLock.y, kDoor.x, kDoor.y);
    for (int y = 5; y <= 11; ++y)
        for (int x = 10; x <= 18; ++x) b.explored(x, y);
    return b.build();
}

std::vector<uint8_t> stationRam() {
    ScenarioBuilder b;
    b.station().mission(2).planet(7);
    return b.build();
}

struct Screen {
    const char* name;
    int width;
    int height;
    bool phone;
};
constexpr Screen kScreens[] = {{"phone", 390, 844, true},
                               {"phone-landscape", 844, 390, true},
                               {"tablet", 820, 1180, true},
                               {"desktop", 1920, 1080, false}};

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
    // The pointer on the target cell unless told otherwise.
    std::pair<Picture, Picture> expected(const std::string& name, const std::vector<uint8_t>& ram,
                                         std::optional<Cell> target) {
        return expected(name, ram, target, target);
    }
    std::pair<Picture, Picture> expected(const std::string& name, const std::vector<uint8_t>& ram,
                                         std::optional<Cell> target, std::optional<Cell> cursor) {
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
        const auto cellText = [](Cell c) { return std::to_string(c.x) + "," + std::to_string(c.y); };
        if (target) argv.insert(argv.end(), {"--target", cellText(*target)});
        if (cursor) argv.insert(argv.end(), {"--cursor", cellText(*cursor)});
        const Child child = spawnChild(argv, kBin);
        EXPECT_EQ(waitChild(child, 30000), 0) << readFile(child.errPath);
        std::remove(child.outPath.c_str());
        std::remove(child.errPath.c_str());
        return {testing::readPng(base + "-main.png"), testing::readPng(base + "-monitor.png")};
    }

    void startOverseer(uint16_t fixedPort, const std::vector<std::string>& more = {}) {
        std::vector<std::string> argv{testing::kOverseer, "--serve", std::to_string(fixedPort)};
        argv.insert(argv.end(), more.begin(), more.end());
        overseer = spawnChild(argv, kBin);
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
                ->run("return document.getElementById(['map', 'monitor'][arguments[0]]).toDataURL('image/png');",
                      {which})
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

    nlohmann::json statusNow() {
        return nlohmann::json::parse(
            testing::bodyOf(testing::roundTrip(port, testing::get(port, "/status.json"))), nullptr, false);
    }
    std::string text(const std::string& id) {
        return browser->run("return document.getElementById(arguments[0]).textContent;", {id}).get<std::string>();
    }
    // Waits until the page's status has the state and its text the word.
    bool waitForStatus(const std::string& state, const std::string& word, std::chrono::milliseconds timeout = 15s) {
        const bool ok = demo::waitFor(
            [&] {
                return browser->run("return document.getElementById('status').dataset.state;") == state &&
                       text("status").find(word) != std::string::npos;
            },
            timeout);
        if (!ok) std::fprintf(stderr, "status: %s\n", text("status").c_str());
        return ok;
    }
    // Keeps a screenshot for the README when OVERSEER_PAGE_SHOTS names a folder.
    void keepShot(const std::string& name) {
        if (const char* folder = std::getenv("OVERSEER_PAGE_SHOTS"))
            std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary) << browser->screenshot();
    }
    void startEmulator(demo::RamImageFile& served) {
        emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{served.path()});
        // The pointer is kept off the windows.
        waitChild(spawnChild({"xdotool", "mousemove", "1279", "1023"}), 5000);
    }

    nlohmann::json atlasNow() {
        return nlohmann::json::parse(
            testing::bodyOf(testing::roundTrip(port, testing::get(port, "/atlas.json"))), nullptr, false);
    }
    // Moves the monitor, always on top, off the main window; the main
    // window's id.
    uint64_t windowsApart() {
        uint64_t mainWindow = 0;
        EXPECT_TRUE(demo::waitFor(
            [&] {
                mainWindow = testing::xFindWindowOf(overseer.pid, "Overseer");
                return mainWindow != 0 && testing::xFindWindowOf(overseer.pid, "Overseer Monitor") != 0;
            },
            20s));
        waitChild(spawnChild({"xdotool",
                              "windowmove",
                              std::to_string(testing::xFindWindowOf(overseer.pid, "Overseer Monitor")),
                              "1150",
                              "924"}),
                  5000);
        return mainWindow;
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
    // The page lends the windows its pointer for a moment only: then the
    // target stays and the pointer's marks are the desktop's again (none).
    const auto [targetLeftMain, targetLeftMonitor] = expected("target-left", startRam, kTarget, std::nullopt);
    const auto [movedMain, movedMonitor] = expected("moved", movedRam, kTarget, std::nullopt);
    const auto [movedPlainMain, movedPlainMonitor] = expected("moved-plain", movedRam, std::nullopt);
    ASSERT_EQ(plainMain.width, 1024);

    demo::RamImageFile served(dir, startRam);
    emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{served.path()});
    // The pointer is kept off the windows.
    waitChild(spawnChild({"xdotool", "mousemove", "1279", "1023"}), 5000);
    startOverseer(0);
    uint64_t mainWindow = windowsApart();
    ASSERT_NE(mainWindow, 0u);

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
    EXPECT_EQ(state["link"]["link"], "attached");
    state.erase("emulator");
    state.erase("link");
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
    const auto routed = waitForCanvas(0, targetMain, "target-main");
    ASSERT_TRUE(routed) << "the click did not set the route target";
    std::fprintf(stderr,
                 "from a click on the page to its route on the page: %lld ms\n",
                 static_cast<long long>(routed->count()));
    EXPECT_TRUE(waitForCanvas(1, targetMonitor, "target-monitor"));
    Picture desktop;
    const bool shown = demo::waitFor(
        [&] {
            desktop = testing::screenshot(mainWindow, 1024, 528);
            return testing::differences(desktop, targetMain, 0) == 0 ||
                   testing::differences(desktop, targetLeftMain, 0) == 0;
        },
        10s);
    if (!shown) kept.emplace_back("target-desktop", desktop);
    ASSERT_TRUE(shown) << "the desktop window does not show the route";

    // The page as the README shows it.
    if (const char* shot = std::getenv("OVERSEER_PAGE_SCREENSHOT")) {
        std::ofstream(shot, std::ios::binary) << browser->screenshot();
    }

    ASSERT_TRUE(waitForCanvas(0, targetLeftMain, "target-left-main", 10s))
        << "the pointer's marks did not go back to the desktop's after the click";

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
    // The pictures come back by the stream, the status by its next poll (once
    // a second).
    EXPECT_TRUE(
        demo::waitFor([&] { return browser->run("return document.body.classList.contains('down');") == false; }, 5s))
        << "the page still says it lost the connection";

    // 5. A click on the page that stayed open through the restart is done
    //    like any other: the route appears on the page and in the window.
    browser->clickAt(
        "#map", static_cast<int>((kCell * kTarget.x + 8) * scale), static_cast<int>((kCell * kTarget.y + 8) * scale));
    EXPECT_TRUE(waitForCanvas(0, movedMain, "restarted-target-main", 10s))
        << "a click after the restart did not set the route target";
    mainWindow = windowsApart();
    Picture again;
    const bool routedAgain = demo::waitFor(
        [&] {
            again = testing::screenshot(mainWindow, 1024, 528);
            return testing::differences(again, movedMain, 0) == 0;
        },
        10s);
    if (!routedAgain) kept.emplace_back("restarted-target-desktop", again);
    EXPECT_TRUE(routedAgain) << "the desktop window does not show the route clicked after the restart";
}

// At a phone's, a turned phone's, a tablet's and a desktop's size everything
// the page shows is on screen without scrolling; its options are controls a
// finger can hit that act as the strip's boxes; a long press on a door says
// where its lock is and the window marks both for a moment.
TEST_F(Browser, ThePageFitsEveryScreenItsControlsActAsTheStripAndALongPressExplains) {
    const std::vector<uint8_t> ram = roomWithDoor();
    const auto [plainMain, plainMonitor] = expected("door", ram, std::nullopt, std::nullopt);
    const auto [pointedMain, pointedMonitor] = expected("door-pointed", ram, std::nullopt, kDoor);
    demo::RamImageFile served(dir, ram);
    startEmulator(served);
    startOverseer(0);
    browser = std::make_unique<testing::Browser>(freePort(), 1100, 1100);

    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        browser->viewport(screen.width, screen.height, screen.phone);
        browser->open(pageUrl());
        ASSERT_TRUE(waitForCanvas(0, plainMain, std::string(screen.name) + "-main"));
        ASSERT_TRUE(waitForStatus("live", "Steem.exe"));
        // Every part inside the viewport, the page no larger than it.
        const nlohmann::json outside = browser->run(R"(
            const out = [];
            for (const id of ["mapbox", "monitor", "status", "controls", "explain"]) {
              const r = document.getElementById(id).getBoundingClientRect();
              if (r.left < 0 || r.top < 0 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5 ||
                  r.width < 1) out.push(id + " " + JSON.stringify(r));
            }
            const e = document.scrollingElement;
            if (e.scrollHeight > innerHeight || e.scrollWidth > innerWidth) out.push("the page scrolls");
            for (const c of document.querySelectorAll("#controls label, #controls button")) {
              const r = c.getBoundingClientRect();
              if (r.width < 44 || r.height < 44) out.push(c.textContent + " is " + r.width + " x " + r.height);
            }
            return out;)");
        EXPECT_TRUE(outside.empty()) << outside.dump();
        // The map at least as large as the monitor, with sharp pixels.
        const double mapWidth =
            browser->run("return document.getElementById('map').getBoundingClientRect().width;").get<double>();
        const double monitorWidth =
            browser->run("return document.getElementById('monitor').getBoundingClientRect().width;").get<double>();
        EXPECT_GT(mapWidth, monitorWidth);
        EXPECT_EQ(browser->run("return getComputedStyle(document.getElementById('map')).imageRendering;"), "pixelated");
        keepShot(std::string("page-") + screen.name);
    }

    // On the desktop a mouse resting on the door explains it as well, and the
    // legend opens from the page, served by the program.
    {
        const double desktopScale =
            browser->run("const r = document.getElementById('map').getBoundingClientRect(); return r.width / 1024;")
                .get<double>();
        browser->hoverAt("#map",
                         static_cast<int>((kCell * kDoor.x + 8) * desktopScale),
                         static_cast<int>((kCell * kDoor.y + 8) * desktopScale));
        EXPECT_TRUE(demo::waitFor([&] { return text("explain").find("its lock at 14, 5") != std::string::npos; }, 5s))
            << "hovering says: " << text("explain");
        browser->clickAt("#legendButton", 22, 22);
        EXPECT_TRUE(demo::waitFor(
            [&] {
                return browser->run(
                           "const i = document.getElementById('legendPicture');"
                           "return i.complete && i.naturalWidth === 968 &&"
                           " i.getBoundingClientRect().width > 0;") == true;
            },
            5s))
            << "the legend did not open";
        browser->clickAt("#legendClose", 22, 22);
        EXPECT_EQ(browser->run("return document.body.classList.contains('legend');"), false);
        // The pointer lent by the mouse is given back before the phone's turn.
        ASSERT_TRUE(waitForCanvas(0, plainMain, "hover-given-back", 10s));
    }

    // The phone again: "Show full maze" on the page is the strip's box.
    browser->viewport(390, 844, true);
    browser->open(pageUrl());
    ASSERT_TRUE(waitForCanvas(0, plainMain, "phone-again"));
    ASSERT_TRUE(waitForStatus("live", "Steem.exe"));
    ASSERT_EQ(statusNow()["options"][3], false);
    browser->clickAt("#controls label:nth-child(4)", 22, 22);
    EXPECT_TRUE(demo::waitFor([&] { return statusNow()["options"][3] == true; }, 5s))
        << "the page's box did not tick the strip's";
    EXPECT_TRUE(demo::waitFor(
        [&] {
            return browser->run("return document.querySelector('#controls input[data-box=\"3\"]').checked;") == true;
        },
        5s));
    browser->clickAt("#controls label:nth-child(4)", 22, 22);
    EXPECT_TRUE(demo::waitFor([&] { return statusNow()["options"][3] == false; }, 5s));
    ASSERT_TRUE(waitForCanvas(0, plainMain, "full-maze-off"));

    // A long press on the door: the words name its lock; the window frames
    // both (the pointer's marks, as the desktop shows them) and gives them back.
    const double scale =
        browser->run("const r = document.getElementById('map').getBoundingClientRect(); return r.width / 1024;")
            .get<double>();
    browser->longPressAt(
        "#map", static_cast<int>((kCell * kDoor.x + 8) * scale), static_cast<int>((kCell * kDoor.y + 8) * scale), 900);
    const std::string lock = "lock at " + std::to_string(kLock.x) + ", " + std::to_string(kLock.y);
    EXPECT_TRUE(demo::waitFor([&] { return text("explain").find(lock) != std::string::npos; }, 5s))
        << "the long press says: " << text("explain");
    EXPECT_NE(text("explain").find("closed door"), std::string::npos) << text("explain");
    EXPECT_TRUE(waitForCanvas(0, pointedMain, "door-pointed", 3s)) << "the window did not mark the door's lock";
    EXPECT_EQ(statusNow()["party"], nlohmann::json::array({kStart.x, kStart.y}));
    EXPECT_TRUE(waitForCanvas(0, plainMain, "door-given-back", 10s)) << "the marks stayed on the desktop's window";
    // The long press chose no target.
    EXPECT_EQ(nlohmann::json::parse(
                  testing::bodyOf(testing::roundTrip(port, testing::get(port, "/state.json"))))["targetMarker"],
              nullptr);

    // One tap zooms to the party's level block (16 x 8 cells) and one back.
    browser->clickAt("#zoom", 22, 22);
    const nlohmann::json zoomed = browser->run(R"(
        const b = document.getElementById("mapbox").getBoundingClientRect();
        const m = document.getElementById("map").getBoundingClientRect();
        return [b.width / (m.width / 1024), b.height / (m.height / 528)];)");
    EXPECT_NEAR(zoomed[0].get<double>(), 256, 1) << zoomed.dump();
    EXPECT_NEAR(zoomed[1].get<double>(), 128, 1) << zoomed.dump();
    keepShot("page-phone-zoomed");
    browser->clickAt("#zoom", 22, 22);
    EXPECT_EQ(browser->run("const b = document.getElementById('mapbox').getBoundingClientRect();"
                           "return Math.round(b.width / b.height * 100);"),
              194);
}

// The status line says what the page shows: the emulator read (its name, its
// process and RAM); when it is gone, so, with the map dimmed and when it was
// read last; another emulator found; the station by its word.
TEST_F(Browser, TheStatusSaysWhatThePageShows) {
    const std::vector<uint8_t> ram = room(kStart, Facing::East);
    demo::RamImageFile served(dir, ram);
    startEmulator(served);
    startOverseer(0);
    browser = std::make_unique<testing::Browser>(freePort(), 1100, 1100);
    browser->viewport(1920, 1080, false);
    browser->open(pageUrl());
    ASSERT_TRUE(waitForStatus("live", "Steem.exe (process " + std::to_string(emulator->pid()) + ", 1 MiB)"));
    EXPECT_EQ(browser->run("return getComputedStyle(document.getElementById('map')).opacity;"), "1");

    // The emulator ends: no emulator, the map dimmed, the time of the last read.
    emulator.reset();
    ASSERT_TRUE(waitForStatus("gone", "No emulator found"));
    EXPECT_NE(text("status").find("last read at"), std::string::npos) << text("status");
    EXPECT_TRUE(demo::waitFor(
        [&] { return browser->run("return getComputedStyle(document.getElementById('map')).opacity;") != "1"; }, 3s))
        << "the map is not dimmed";
    const nlohmann::json gone = nlohmann::json::parse(
        testing::bodyOf(testing::roundTrip(port, testing::get(port, "/state.json"))), nullptr, false);
    EXPECT_EQ(gone["gameRunning"], false) << "a running game claimed without an emulator";
    EXPECT_FALSE(gone.contains("emulator"));
    EXPECT_EQ(gone["link"]["link"], "gone");
    EXPECT_TRUE(gone["link"]["lastRead"].is_number());
    keepShot("page-emulator-gone");

    // Another emulator, at the station: its process, and the word.
    demo::RamImageFile station(dir, stationRam(), "station.ram");
    startEmulator(station);
    ASSERT_TRUE(waitForStatus("station", "(process " + std::to_string(emulator->pid()) + ", 1 MiB)", 30s));
    EXPECT_NE(text("status").find("at the station"), std::string::npos);
    EXPECT_EQ(browser->run("return getComputedStyle(document.getElementById('word')).display;"), "flex");
    EXPECT_EQ(browser->run("return getComputedStyle(document.getElementById('map')).opacity;"), "1");
    keepShot("page-station");
}

// The stream views: the picture alone, filling the source, on a transparent
// background that takes OBS's custom CSS; a view opened before Overseer runs
// shows the pictures once the source is refreshed as OBS does when its scene
// becomes active; when Overseer ends no banner goes on air.
TEST_F(Browser, StreamViewsAreTransparentFillTheSourceAndShowNoBanner) {
    const std::vector<uint8_t> ram = room(kStart, Facing::East);
    const auto [plainMain, plainMonitor] = expected("stream", ram, std::nullopt, std::nullopt);
    demo::RamImageFile served(dir, ram);
    startEmulator(served);
    port = freePort();
    browser = std::make_unique<testing::Browser>(freePort(), 1100, 1100);
    browser->viewport(1024, 512, false);
    browser->transparentBackground();
    // Before Overseer: the browser's own error page.
    try {
        browser->open(pageUrl("/map"));
    } catch (const std::runtime_error&) {
    }
    startOverseer(port);
    browser->run("location.reload();");
    ASSERT_TRUE(waitForCanvas(0, plainMain, "stream-map", 20s)) << "the map view did not come up";

    // OBS's custom CSS, as older versions inject it: a data: stylesheet.
    browser->run(R"(
        const link = document.createElement("link");
        link.rel = "stylesheet";
        link.href = "data:text/css,body%20%7B%20background-color%3A%20rgba(0%2C0%2C0%2C0)%3B%20outline%3A%203px%20solid%20rgb(1%2C2%2C3)%20%7D";
        document.head.appendChild(link);)");
    EXPECT_TRUE(demo::waitFor(
        [&] { return browser->run("return getComputedStyle(document.body).outlineColor;") == "rgb(1, 2, 3)"; }, 3s))
        << "the page's policy refused OBS's stylesheet";
    browser->run("document.head.lastChild.remove();");

    const auto transparentAround = [&](const std::string& id, const std::string& name) {
        const nlohmann::json r = browser->run(
            "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
            "return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight];",
            {id});
        int w = 0;
        int h = 0;
        const std::string shot = browser->screenshot();
        if (const char* folder = std::getenv("OVERSEER_PAGE_SHOTS"))
            std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary) << shot;
        const std::vector<uint8_t> alpha = alphaOf(shot, w, h);
        int opaqueOutside = 0;
        int opaqueInside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= r[0].get<double>() && y >= r[1].get<double>() && x < r[2].get<double>() &&
                                    y < r[3].get<double>();
                const uint8_t a = alpha[static_cast<std::size_t>(y) * w + x];
                if (!inside && a != 0) ++opaqueOutside;
                if (inside && a == 255) ++opaqueInside;
            }
        return std::make_tuple(opaqueOutside, opaqueInside, r);
    };

    // The map view in a 16:9 source: the map fills its width, nothing around it.
    browser->viewport(1280, 720, false);
    browser->run("window.dispatchEvent(new Event('resize'));");
    {
        // The page lays itself out anew and is shown live once its status
        // came (a slow build takes a moment): the last of a few screenshots.
        std::tuple<int, int, nlohmann::json> seen;
        demo::waitFor(
            [&] {
                seen = transparentAround("mapbox", "stream-map");
                return std::get<1>(seen) > 1280 * 600;
            },
            5s);
        const auto& [outside, inside, r] = seen;
        EXPECT_EQ(outside, 0) << "pixels outside the map are not transparent: " << r.dump();
        EXPECT_GT(inside, 1280 * 600);
        EXPECT_NEAR(r[2].get<double>() - r[0].get<double>(), 1280, 1) << r.dump();
    }
    // ?scale=1 keeps the map at its own size.
    browser->open(pageUrl("/map?scale=1"));
    ASSERT_TRUE(waitForCanvas(0, plainMain, "stream-map-scaled"));
    EXPECT_EQ(browser->run("return document.getElementById('mapbox').getBoundingClientRect().width;"), 1024);

    // The monitor view fills a 240 x 180 source.
    browser->viewport(240, 180, false);
    browser->open(pageUrl("/monitor"));
    ASSERT_TRUE(waitForCanvas(1, plainMonitor, "stream-monitor"));
    {
        std::tuple<int, int, nlohmann::json> seen;
        demo::waitFor(
            [&] {
                seen = transparentAround("monitor", "stream-monitor");
                return std::get<1>(seen) == 240 * 180;
            },
            5s);
        const auto& [outside, inside, r] = seen;
        EXPECT_EQ(outside, 0) << r.dump();
        EXPECT_EQ(inside, 240 * 180);
    }

    // Overseer ends: no banner, no controls; at most a small mark in a corner.
    stopOverseer();
    EXPECT_TRUE(
        demo::waitFor([&] { return browser->run("return document.body.classList.contains('down');") == true; }, 10s));
    const nlohmann::json shown = browser->run(R"(
        const out = [];
        for (const e of document.body.querySelectorAll("*")) {
          const r = e.getBoundingClientRect();
          if (e.tagName === "SCRIPT" || e.id === "page" || e.id === "side" || e.id === "row" ||
              e.tagName === "CANVAS" || e.id === "mapbox") continue;
          if (r.width > 12 || r.height > 12) out.push(e.id || e.tagName);
        }
        return out;)");
    EXPECT_TRUE(shown.empty()) << "shown on air: " << shown.dump();
    const auto [outside, inside, r] = transparentAround("monitor", "stream-monitor-down");
    EXPECT_LE(outside, 12 * 12) << "more than a corner mark around the monitor: " << r.dump();
}

// The atlas on a phone: the areas the demo tour went through, by mission,
// each with its picture; an area's map; a marker put on it from the page,
// whose text is shown as text and nothing else, and that is there after
// Overseer was started again; the area's picture is the one overseer-inspect
// exports from the same atlas file.
TEST_F(Browser, TheAtlasShowsTheTourKeepsMarkersAndDrawsAsInspectDoes) {
    const std::string atlasFile = (dir.path() / "atlas.json").string();
    emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{"--speed", "200"});
    waitChild(spawnChild({"xdotool", "mousemove", "1279", "1023"}), 5000);
    startOverseer(0, {"--atlas", atlasFile});
    nlohmann::json list;
    const auto seen = [&](const char* kind) {
        for (const auto& a : list["areas"])
            if (a["k"] == kind && a["explored"].get<int>() > 0) return true;
        return false;
    };
    ASSERT_TRUE(demo::waitFor(
        [&] {
            list = atlasNow();
            return list.is_object() && seen("indoor") && seen("outdoor");
        },
        60s))
        << list.dump().substr(0, 300);
    // The atlas stands still once the emulator is gone.
    emulator.reset();
    std::this_thread::sleep_for(500ms);
    list = atlasNow();
    const std::size_t areas = list["areas"].size();

    browser = std::make_unique<testing::Browser>(freePort(), 1100, 1100);
    browser->viewport(390, 844, true);
    browser->open(pageUrl("/atlas"));
    ASSERT_TRUE(demo::waitFor(
        [&] {
            return browser->run(
                       "return [...document.querySelectorAll('#missions .area img')].filter("
                       "i => i.complete && i.naturalWidth === 1024).length;") == areas;
        },
        20s))
        << "the atlas does not list the tour's " << areas << " areas with their pictures";
    for (const auto& a : list["areas"]) {
        const std::string key = a["m"].dump() + "/" + a["p"].dump() + "/" + a["k"].get<std::string>();
        EXPECT_EQ(
            browser->run("return document.querySelector('[data-area=\"' + arguments[0] + '\"]') !== null;", {key}),
            true)
            << key;
    }
    const auto fitsThePhone = [&](const char* where) {
        const nlohmann::json wide = browser->run(R"(
            const out = [];
            const a = document.getElementById("atlas");
            if (a.scrollWidth > a.clientWidth + 1) out.push("the atlas is " + a.scrollWidth + " wide");
            for (const b of a.querySelectorAll("button, select, input, a.button")) {
              const r = b.getBoundingClientRect();
              if (r.width > 0 && (r.height < 44 || r.width < 44)) out.push(b.textContent + " is small");
            }
            return out;)");
        EXPECT_TRUE(wide.empty()) << where << ": " << wide.dump();
    };
    fitsThePhone("the list");
    keepShot("page-atlas");

    // An area's map, zoomable, with a marker put on it from the page.
    const nlohmann::json area = list["areas"][0];
    const std::string key = area["m"].dump() + "/" + area["p"].dump() + "/" + area["k"].get<std::string>();
    browser->run("document.querySelector('[data-area=\"' + arguments[0] + '\"]').click();", {key});
    ASSERT_TRUE(demo::waitFor(
        [&] {
            return browser->run(
                       "const i = document.getElementById('areaPicture');"
                       "return i.complete && i.naturalWidth === 1024 && i.getBoundingClientRect().width > 0;") == true;
        },
        10s))
        << "the area's map did not open";
    fitsThePhone("an area");
    const double width =
        browser->run("return document.getElementById('areaBox').getBoundingClientRect().width;").get<double>();
    browser->clickAt("#zoomIn", 22, 22);
    EXPECT_GT(browser->run("return document.getElementById('areaBox').getBoundingClientRect().width;").get<double>(),
              width * 1.4);
    browser->clickAt("#zoomOut", 22, 22);
    const std::string evil = "<img src=x onerror=alert(1)>";
    browser->run("window.alerted = false; window.alert = () => { window.alerted = true; };");
    const double scale = width / 1024;
    browser->clickAt("#areaBox", static_cast<int>((5 * kCell + 8) * scale), static_cast<int>((5 * kCell + 8) * scale));
    browser->run(
        "document.getElementById('markerText').value = arguments[0];"
        "document.getElementById('markerKind').value = 'danger';",
        {evil});
    browser->clickAt("#markerAdd", 22, 22);
    const std::string shownText =
        "const t = document.querySelector('#markerList .text');"
        "return t ? t.textContent : '';";
    ASSERT_TRUE(demo::waitFor([&] { return browser->run(shownText) == evil; }, 5s))
        << "the marker's text is not shown as it was written";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(browser->run("return document.querySelectorAll('#markerList img, #areaPins img').length;"), 0);
    EXPECT_EQ(browser->run("return window.alerted;"), false) << "the marker's text ran";
    EXPECT_EQ(browser->run("return document.querySelector('#areaPins .pin.danger').title;"), "danger: " + evil);
    keepShot("page-atlas-area");
    // Back to the list and to the live map.
    browser->clickAt("#areaBack", 22, 22);
    EXPECT_TRUE(demo::waitFor(
        [&] { return browser->run("return document.getElementById('missions').offsetWidth > 0;") == true; }, 5s));
    browser->clickAt("#atlasClose", 22, 22);
    EXPECT_TRUE(demo::waitFor(
        [&] {
            return browser->run(
                       "return document.getElementById('map').getBoundingClientRect().width > 0 &&"
                       " !document.body.classList.contains('atlas');") == true;
        },
        5s));

    // Each area's picture as the page offers it is overseer-inspect's drawing
    // of the atlas file.
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const auto& a : list["areas"]) {
        const AreaKey k{a["m"].get<int>(), a["p"].get<int>(), a["k"] == "indoor" ? Indoor : Outdoor};
        pictures.emplace_back(
            areaPictureName(k),
            testing::bodyOf(testing::roundTrip(port,
                                               testing::get(port,
                                                            "/atlas/area.png?m=" + a["m"].dump() + "&p=" +
                                                                a["p"].dump() + "&k=" + a["k"].get<std::string>()))));
    }
    const uint16_t samePort = port;
    stopOverseer();
    const std::string exported = (dir.path() / "export").string();
    const Child inspect = spawnChild({kBin + "/overseer-inspect", "--atlas", atlasFile, "--export", exported}, kBin);
    ASSERT_EQ(waitChild(inspect, 30000), 0) << readFile(inspect.errPath);
    for (const auto& [name, png] : pictures) {
        const Picture served = pngPicture(png);
        const Picture drawn = testing::readPng(exported + "/" + name);
        ASSERT_EQ(served.width, 1024) << name;
        EXPECT_EQ(testing::differences(served, drawn, 0), 0) << name;
    }

    // Started again on the same atlas (an emulator at the station, which the
    // atlas does not keep): the marker is there.
    emulator = std::make_unique<demo::Emulator>(std::vector<std::string>{"--scenario", "station"});
    startOverseer(samePort, {"--atlas", atlasFile});
    browser->open(pageUrl("/atlas"));
    ASSERT_TRUE(demo::waitFor(
        [&] {
            return browser->run(
                       "const b = document.querySelector('[data-area=\"' + arguments[0] + '\"]');"
                       "if (b) b.click(); return !!b;",
                       {key}) == true;
        },
        10s));
    EXPECT_TRUE(demo::waitFor([&] { return browser->run(shownText) == evil; }, 5s))
        << "the marker did not outlive a restart";
}

// "Way out" sets the route target to the cell where the party came into the
// area, as a click there on the main window does: the desktop window shows
// the route. Without a known entrance the button says why it cannot.
TEST_F(Browser, TheWayOutRoutesToTheEntrance) {
    const std::vector<uint8_t> startRam = room(kStart, Facing::East);
    const std::vector<uint8_t> movedRam = room(kMoved, Facing::North);
    const auto [wayOutMain, wayOutMonitor] = expected("way-out", movedRam, kStart, kStart);
    const auto [wayOutLeftMain, wayOutLeftMonitor] = expected("way-out-left", movedRam, kStart, std::nullopt);
    demo::RamImageFile served(dir, stationRam());
    startEmulator(served);
    startOverseer(0, {"--atlas", (dir.path() / "atlas.json").string()});
    const uint64_t mainWindow = windowsApart();
    browser = std::make_unique<testing::Browser>(freePort(), 1100, 1100);
    browser->viewport(1920, 1080, false);
    browser->open(pageUrl());
    ASSERT_TRUE(waitForStatus("station", "Steem.exe"));
    EXPECT_EQ(browser->run("return document.getElementById('wayOut').disabled;"), true);
    EXPECT_NE(text("wayOut").find("no area"), std::string::npos) << text("wayOut");

    // In, then a few steps on.
    served.write(startRam);
    ASSERT_TRUE(waitForStatus("live", "indoor"));
    served.write(movedRam);
    ASSERT_TRUE(demo::waitFor(
        [&] {
            return statusNow()["party"] == nlohmann::json::array({kMoved.x, kMoved.y});
        },
        10s));
    ASSERT_TRUE(
        demo::waitFor([&] { return browser->run("return document.getElementById('wayOut').disabled;") == false; }, 5s));
    EXPECT_NE(browser->run("return document.getElementById('wayOut').title;").get<std::string>().find("12, 10"),
              std::string::npos);
    browser->clickAt("#wayOut", 22, 22);
    Picture desktop;
    const bool shown = demo::waitFor(
        [&] {
            desktop = testing::screenshot(mainWindow, 1024, 528);
            return testing::differences(desktop, wayOutMain, 0) == 0 ||
                   testing::differences(desktop, wayOutLeftMain, 0) == 0;
        },
        10s);
    if (!shown) {
        kept.emplace_back("way-out-desktop", desktop);
        kept.emplace_back("way-out-expected", wayOutLeftMain);
    }
    EXPECT_TRUE(shown) << "the desktop window does not show the way out";

    // The game has forgotten the room's explored cells (as on a later visit):
    // "Remembered" draws them over the page's fog, and nothing where the
    // party never was.
    served.write(room(kMoved, Facing::North, false));
    const std::string fogged =
        "return fetch('/state.json').then(r => r.json()).then(s => "
        "s.cells[6 * 64 + 11].some(i => i[0] === 52));";
    ASSERT_TRUE(demo::waitFor([&] { return browser->run(fogged) == true; }, 10s));
    browser->run("document.getElementById('rememberedBox').click();");
    const std::string alphaAt =
        "const g = document.getElementById('remembered').getContext('2d');"
        "return g.getImageData(arguments[0], arguments[1], 1, 1).data[3];";
    EXPECT_TRUE(demo::waitFor(
        [&] {
            return browser->run(alphaAt, {11 * kCell + 8, 6 * kCell + 8}) != 0;
        },
        10s))
        << "the remembered room is not drawn over the fog";
    EXPECT_EQ(browser->run(alphaAt, {40 * kCell + 8, 20 * kCell + 8}), 0) << "a cell never explored was drawn";
    keepShot("page-remembered");
}

}  // namespace
}  // namespace overseer
