// A page that keeps reconnecting while Overseer starts (a browser left open on
// the live view, the program started again): its requests reach the server
// before the windows exist, and wake a loop that has no handler yet. Once the
// windows are up the state must be answered and a click done, as for a page
// opened later. Plain HTTP on 127.0.0.1 only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scenario/ScenarioBuilder.h"
#include "serve/RawHttp.h"
#include "support/DemoEmulator.h"
#include "support/EmulatorProcesses.h"
#include "support/Overseer.h"
#include "support/XSession.h"

namespace overseer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

// A room of 7 x 5 floor cells (x 11..17, y 6..10), explored, the party at
// its bottom; the click goes to its top-left floor cell.
std::vector<uint8_t> room() {
    ScenarioBuilder b;
    b.indoor().mission(2).planet(7).party(12, 10, Facing::North);
    b.rows(10, 5, {"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"});
    for (int y = 5; y <= 11; ++y)
        for (int x = 10; x <= 18; ++x) b.explored(x, y);
    return b.build();
}
constexpr int kCell = 16;
constexpr int kTargetX = 12;
constexpr int kTargetY = 6;

TEST(WakeUp, APageReconnectingWhileTheProgramStartsGetsItsStateAndItsClicksDone) {
    if (!demo::waitFor([] { return testing::otherEmulatorProcesses().empty(); }, 60s))
        GTEST_SKIP() << "another Steem.exe runs on this machine; overseer would read that one";
    demo::TempDir dir;
    demo::RamImageFile served(dir, room());
    demo::Emulator emulator({served.path()});
    const uint16_t port = freePort();

    // 1. The page asks for its events and the state over and over, from
    //    before the program listens until it is told to stop (30 s at most).
    std::atomic<bool> asking{true};
    std::atomic<int> answered{0};
    std::thread page([&] {
        const auto end = Clock::now() + 30s;
        for (int i = 0; asking.load() && Clock::now() < end; ++i) {
            const std::string path = i % 2 == 0 ? "/events" : "/state.json";
            if (testing::statusOf(testing::roundTrip(port, testing::get(port, path), 100ms)) != 0) ++answered;
            std::this_thread::sleep_for(5ms);
        }
    });
    std::this_thread::sleep_for(100ms);
    testing::Child overseer =
        testing::spawnChild({testing::kOverseer, "--serve", std::to_string(port)}, OVERSEER_BIN_DIR);
    // Until both windows show, and a while longer.
    const bool up = demo::waitFor(
        [&] {
            return testing::xFindWindowOf(overseer.pid, "Overseer") != 0 &&
                   testing::xFindWindowOf(overseer.pid, "Overseer Monitor") != 0;
        },
        20s);
    std::this_thread::sleep_for(500ms);
    asking = false;
    page.join();
    const auto end = [&] {
        ::kill(overseer.pid, SIGTERM);
        const int code = testing::waitChild(overseer, 10000);
        const std::string err = testing::readFile(overseer.errPath);
        std::remove(overseer.outPath.c_str());
        std::remove(overseer.errPath.c_str());
        return std::to_string(code) + ": " + err;
    };
    ASSERT_TRUE(up) << "the windows did not show: " << end();
    EXPECT_GT(answered.load(), 0) << "the page never reached the server";

    // 2. The state is answered; a press counts once a tick has seen the game
    //    (a slow build may take longer than the wait above for its first).
    const std::string state = testing::roundTrip(port, testing::get(port, "/state.json"), 5s);
    ASSERT_EQ(testing::statusOf(state), 200) << state.substr(0, 200) << "\noverseer: " << end();
    EXPECT_TRUE(nlohmann::json::parse(testing::bodyOf(state))["targetMarker"].is_null());
    const bool running = demo::waitFor(
        [&] {
            const std::string answer = testing::roundTrip(port, testing::get(port, "/state.json"), 5s);
            return testing::statusOf(answer) == 200 &&
                   nlohmann::json::parse(testing::bodyOf(answer))["gameRunning"] == true;
        },
        10s);
    ASSERT_TRUE(running) << "the program never saw the game: " << end();

    // 3. A click on the target cell is done: the route's target shows in the
    //    state, and the route to it after the next tick.
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string click =
        testing::roundTrip(port,
                           "POST /click?x=" + std::to_string(kCell * kTargetX + 8) +
                               "&y=" + std::to_string(kCell * kTargetY + 8) + " HTTP/1.1\r\nHost: " + host +
                               "\r\nOrigin: http://" + host + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                           5s);
    EXPECT_EQ(testing::statusOf(click), 204) << click;
    nlohmann::json after;
    const bool routed = demo::waitFor(
        [&] {
            const std::string answer = testing::roundTrip(port, testing::get(port, "/state.json"), 5s);
            if (testing::statusOf(answer) != 200) return false;
            after = nlohmann::json::parse(testing::bodyOf(answer));
            return !after["targetMarker"].is_null() && !after["route"].empty();
        },
        5s);
    EXPECT_TRUE(routed) << "the click was never done: target " << after["targetMarker"].dump() << ", route "
                        << after["route"].dump();
    const std::string ended = end();
    EXPECT_EQ(ended.substr(0, 2), "0:") << ended;
}

}  // namespace
}  // namespace overseer
