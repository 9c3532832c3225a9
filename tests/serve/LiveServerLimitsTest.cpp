// The live view's server against clients that do not play fair: each limit
// holds, nothing they sent stays in memory, nobody else waits for them, and
// stopping never waits for them either. Everything goes to 127.0.0.1 only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "serve/LiveFeed.h"
#include "serve/LiveServer.h"
#include "serve/RawHttp.h"
#include "serve/StandInWindows.h"

namespace overseer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::bodyOf;
using testing::connectTo;
using testing::get;
using testing::readAnswer;
using testing::residentKiB;
using testing::roundTrip;
using testing::sendAll;
using testing::sendWhileReading;
using testing::StandInWindows;
using testing::statusOf;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits up to `within` for the condition.
template <typename Condition>
bool eventually(Condition done, std::chrono::milliseconds within) {
    const auto end = Clock::now() + within;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Connections that send their head a byte at a time, on a thread of their
// own, for as long as they are asked to (or until the server closes them).
class Tricklers {
public:
    Tricklers(uint16_t port, int count, std::chrono::milliseconds every) {
        for (int i = 0; i < count; ++i) {
            const int fd = connectTo(port);
            if (fd >= 0) {
                sendAll(fd, "GET / HTTP/1.1\r\nX-Slow: ");
                fds.push_back(fd);
            }
        }
        sender = std::thread([this, every] {
            while (!done) {
                for (int fd : fds) ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                std::this_thread::sleep_for(every);
            }
        });
    }
    ~Tricklers() {
        done = true;
        sender.join();
        for (int fd : fds) ::close(fd);
    }
    std::vector<int> fds;

private:
    std::atomic<bool> done{false};
    std::thread sender;
};

class LiveServerLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LiveServerLimits limits;
        limits.readTimeout = 1s;
        limits.writeTimeout = 1s;
        server = std::make_unique<LiveServer>(ServeAddress{"127.0.0.1", 0}, windows.feed, limits);
        ASSERT_EQ(server->open(), "");
        port = server->port();
        server->start();
    }
    void TearDown() override {
        const auto start = Clock::now();
        server->stop();
        EXPECT_LT(msSince(start), 1000) << "stop waited";
        EXPECT_LT(windows.longestGapMs.load(), 300) << "a request held up the windows' loop";
    }
    std::string hostLine() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }
    std::string origin() const { return "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n"; }

    StandInWindows windows;
    std::unique_ptr<LiveServer> server;
    uint16_t port = 0;
};

TEST_F(LiveServerLimitsTest, BadRequestsAreRefusedInTimeAndLeaveNothingBehind) {
    const std::string host = hostLine();
    const std::string click = "POST /click?x=1&y=1 HTTP/1.1\r\n" + host + origin();
    std::string headers63;
    for (int i = 0; i < 62; ++i) headers63 += "X-" + std::to_string(i) + ": 1\r\n";
    std::string ranges = "Range: bytes=0-";
    for (int i = 0; i < 2000; ++i) ranges += ",0-";
    const std::string chunk = "fff0\r\n" + std::string(0xfff0, 'a') + "\r\n";
    const struct {
        const char* what;
        std::function<std::string()> exchange;
        int status;  // 0: closed without an answer
        std::chrono::milliseconds within;
    } cases[] = {
        {"a request line of 200 MB",
         [&] { return sendWhileReading(port, "GET /", std::string(1 << 16, 'a'), 200u << 20, 10s); },
         431,
         3s},
        {"12,800 header lines of 8 KB",
         [&] {
             return sendWhileReading(
                 port, "GET / HTTP/1.1\r\n" + host, "X-Pad: " + std::string(8183, 'a') + "\r\n", 12800u * 8192, 10s);
         },
         431,
         3s},
        {"65 header fields",
         [&] { return roundTrip(port, get(port, "/", headers63 + "X-One-More: 1\r\n"), 3s); },
         431,
         1s},
        {"64 header fields", [&] { return roundTrip(port, get(port, "/", headers63), 3s); }, 200, 1s},
        {"a head trickled a byte every 100 ms",
         [&] {
             const int fd = connectTo(port);
             const std::string head = "GET / HTTP/1.1\r\n" + host + "X-Slow: " + std::string(200, 'a');
             std::string answer;
             for (char c : head) {
                 if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
                 answer += readAnswer(fd, 100ms);
                 // The server closed: no more bytes can be read.
                 pollfd p{fd, POLLIN, 0};
                 if (::poll(&p, 1, 0) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0) break;
             }
             ::close(fd);
             return answer;
         },
         0,
         2500ms},
        {"a chunked click of 100 MB",
         [&] { return sendWhileReading(port, click + "Transfer-Encoding: chunked\r\n\r\n", chunk, 100u << 20, 10s); },
         411,
         3s},
        {"a click with 65 bytes of body",
         [&] { return roundTrip(port, click + "Content-Length: 65\r\n\r\n" + std::string(65, 'a'), 3s); },
         413,
         1s},
        {"a click with 64 bytes of body",
         [&] { return roundTrip(port, click + "Content-Length: 64\r\n\r\n" + std::string(64, 'a'), 3s); },
         204,
         1s},
        {"a body on a GET",
         [&] { return roundTrip(port, "GET / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello", 3s); },
         413,
         1s},
        {"a Range of 2,001 ranges",
         [&] {
             const std::string answer = roundTrip(port, get(port, "/monitor.png", ranges + "\r\n"), 5s);
             int w = 0;
             int h = 0;
             // The one picture, whole, as without the Range.
             return testing::decodePng(bodyOf(answer), w, h) == windows.monitor ? answer : "not the picture";
         },
         200,
         3s},
        {"16 viewers that left, then one more",
         [&] {
             std::vector<int> viewers;
             for (int i = 0; i < 16; ++i) {
                 viewers.push_back(connectTo(port));
                 sendAll(viewers.back(), get(port, "/events"));
             }
             if (!eventually([&] { return server->viewers() == 16; }, 3s)) return std::string("16 never watched");
             for (int fd : viewers) ::close(fd);
             // Each slot is free within a second of its viewer leaving.
             if (!eventually([&] { return server->viewers() == 0; }, 1s)) return std::string("slots still held");
             const int fd = connectTo(port);
             sendAll(fd, get(port, "/events"));
             std::string answer = readAnswer(fd, 300ms);
             ::close(fd);
             return answer;
         },
         200,
         2s},
    };
    // Flat colours: what is measured is what the requests leave, not what
    // encoding noise costs.
    windows.noisy = false;
    // What the server keeps for good (the pictures' copies, a viewer's
    // pictures) is made before the first measure.
    roundTrip(port, get(port, "/map.png"), 5s);
    roundTrip(port, get(port, "/state.json"), 5s);
    {
        const int fd = connectTo(port);
        sendAll(fd, get(port, "/events"));
        readAnswer(fd, 500ms, 1 << 24);
        ::close(fd);
    }
    ASSERT_TRUE(eventually([&] { return server->connections() == 0; }, 3s));
    const long before = residentKiB();
    long after = before;
    for (const auto& c : cases) {
        const auto start = Clock::now();
        const std::string answer = c.exchange();
        const long long took = msSince(start);
        EXPECT_EQ(statusOf(answer), c.status) << c.what << ":\n" << answer.substr(0, 300);
        EXPECT_LE(took, c.within.count()) << c.what;
        // The connection is gone, and all it cost with it.
        EXPECT_TRUE(eventually([&] { return server->connections() == 0; }, 3s)) << c.what;
        after = residentKiB();
        EXPECT_LT(after - before, 10 * 1024)
            << c.what << ": resident memory grew from " << before << " KiB to " << after << " KiB";
        std::cout << "[ figures  ] " << c.what << ": " << took << " ms, resident " << before << " -> " << after
                  << " KiB\n";
    }
}

TEST(LiveServerClicks, AtMostAFewWaitForTheWindows) {
    // Windows that are busy elsewhere: they do not take the clicks yet.
    LiveFeed busy{[] {}};
    const std::vector<uint32_t> pixels(testing::kMapW * testing::kMapH, 0);
    busy.observer(LiveFeed::kMap).painted(pixels.data(), testing::kMapW, testing::kMapH, 0, 0, 1, 1);
    LiveServer server(ServeAddress{"127.0.0.1", 0}, busy);
    ASSERT_EQ(server.open(), "");
    server.start();
    const std::string p = std::to_string(server.port());
    const std::string click = "POST /click?x=1&y=1 HTTP/1.1\r\nHost: 127.0.0.1:" + p +
                              "\r\nOrigin: http://127.0.0.1:" + p + "\r\nContent-Length: 0\r\n\r\n";
    std::vector<int> statuses;
    for (std::size_t i = 0; i < LiveFeed::kMaxClicks + 2; ++i)
        statuses.push_back(statusOf(roundTrip(server.port(), click, 3s)));
    std::vector<int> expected(LiveFeed::kMaxClicks, 204);
    expected.insert(expected.end(), {503, 503});
    EXPECT_EQ(statuses, expected);
    server.stop();
}

TEST(LiveServerLoad, SilentAndTricklingConnectionsHoldNobodyUp) {
    StandInWindows windows;
    // Flat colours: what is measured is the wait for the connections, not
    // the encoding of noise.
    windows.noisy = false;
    // The program's own limits: a head has 5 s.
    LiveServer server(ServeAddress{"127.0.0.1", 0}, windows.feed);
    ASSERT_EQ(server.open(), "");
    server.start();
    const uint16_t port = server.port();
    std::vector<int> silent;
    for (int i = 0; i < 200; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0) << i;
        silent.push_back(fd);
    }
    {
        Tricklers tricklers(port, 24, 500ms);
        ASSERT_EQ(tricklers.fds.size(), 24u);
        ASSERT_TRUE(eventually([&] { return server.connections() >= 224; }, 2s)) << server.connections();
        // Ordinary requests beside them, for three seconds: each is answered
        // within a second.
        long long slowest = 0;
        const auto start = Clock::now();
        int answered = 0;
        while (Clock::now() - start < 3s) {
            for (const char* target : {"/state.json", "/", "/monitor.png"}) {
                const auto t = Clock::now();
                const int status = statusOf(roundTrip(port, get(port, target), 5s));
                const long long took = msSince(t);
                slowest = std::max(slowest, took);
                EXPECT_EQ(status, 200) << target;
                EXPECT_LT(took, 1000) << target;
                ++answered;
            }
        }
        std::cout << "[ figures  ] " << answered << " requests beside 200 silent and 24 trickling connections, the "
                  << "slowest in " << slowest << " ms\n";
        // Stopping does not wait for any of them.
        const auto stopStart = Clock::now();
        server.stop();
        const long long stopTook = msSince(stopStart);
        EXPECT_LT(stopTook, 1000);
        std::cout << "[ figures  ] stop with 224 connections held open: " << stopTook << " ms\n";
    }
    for (int fd : silent) ::close(fd);
    EXPECT_LT(windows.longestGapMs.load(), 300) << "the load held up the windows' loop";
}

TEST(LiveServerStop, RightAfterStartAndWhileClientsWait) {
    StandInWindows windows;
    for (int i = 0; i < 20; ++i) {
        LiveServer server(ServeAddress{"127.0.0.1", 0}, windows.feed);
        ASSERT_EQ(server.open(), "");
        const auto start = Clock::now();
        server.start();
        server.stop();
        server.stop();
        EXPECT_LT(msSince(start), 1000) << "round " << i;
    }
    // Windows that never answer, a request waiting for them, a viewer that
    // does not read, and heads that trickle.
    LiveFeed deaf{[] {}};
    LiveServer server(ServeAddress{"127.0.0.1", 0}, deaf);
    ASSERT_EQ(server.open(), "");
    server.start();
    const uint16_t port = server.port();
    const int waiting = connectTo(port);
    sendAll(waiting, get(port, "/state.json"));
    const int viewer = connectTo(port);
    sendAll(viewer, get(port, "/events"));
    Tricklers tricklers(port, 8, 100ms);
    ASSERT_TRUE(eventually([&] { return server.viewers() == 1; }, 2s));
    std::this_thread::sleep_for(300ms);
    const auto start = Clock::now();
    server.stop();
    EXPECT_LT(msSince(start), 1000);
    // Every connection is closed with it (the request waiting for the
    // windows may hear that they did not answer).
    const auto closing = Clock::now();
    const std::string last = readAnswer(waiting, 3s);
    EXPECT_LT(msSince(closing), 2000) << "the connection stayed open";
    EXPECT_TRUE(last.empty() || statusOf(last) == 503) << last;
    ::close(waiting);
    ::close(viewer);
}

TEST(LiveServerOpen, SaysWhyItCannotListen) {
    StandInWindows windows;
    // A port this test holds.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    const struct {
        ServeAddress address;
        const char* why;
    } cases[] = {
        {{"127.0.0.1", ntohs(a.sin_port)}, "Address already in use"},
        // An address of no interface of this machine (TEST-NET-1).
        {{"192.0.2.1", 0}, "Cannot assign requested address"},
    };
    for (const auto& c : cases) {
        LiveServer server(c.address, windows.feed);
        EXPECT_EQ(server.open(), c.why) << c.address.host;
        // Nothing to start; stopping costs nothing.
        const auto start = Clock::now();
        server.start();
        server.stop();
        EXPECT_LT(msSince(start), 1000);
    }
    ::close(fd);
}

}  // namespace
}  // namespace overseer
