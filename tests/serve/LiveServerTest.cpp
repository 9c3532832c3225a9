// The live view's server in this process, with stand-in windows on a thread of
// their own that tick every 20 ms: what every request gets, and that no
// request, however bad or slow, holds up a tick.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serve/LiveFeed.h"
#include "serve/LiveServer.h"
#include "serve/Token.h"
#include "serve/RawHttp.h"

namespace overseer {
namespace {

using namespace std::chrono_literals;
using testing::bodyOf;
using testing::connectTo;
using testing::get;
using testing::readAnswer;
using testing::roundTrip;
using testing::sendAll;
using testing::statusOf;

constexpr int kMapW = 1024;
constexpr int kMapH = 528;
constexpr int kMonW = 120;
constexpr int kMonH = 90;

// The windows' side: a loop that runs the feed's work when woken and, every
// 20 ms, paints a new stripe into the map; it notes the longest time between
// two ticks.
class StandInWindows : public LiveHostInterface {
public:
    StandInWindows() : map(kMapW * kMapH, 0x102030), monitor(kMonW * kMonH, 0x405060) {
        loop = std::thread([this] { run(); });
    }
    ~StandInWindows() {
        {
            std::lock_guard<std::mutex> g(lock);
            stopping = true;
        }
        wakeUp.notify_all();
        loop.join();
    }

    LiveFeed feed{[this] {
        {
            std::lock_guard<std::mutex> g(lock);
            woken = true;
        }
        wakeUp.notify_all();
    }};

    void click(int32_t x, int32_t y) override {
        std::lock_guard<std::mutex> g(lock);
        clicks.emplace_back(x, y);
    }
    void point(int32_t x, int32_t y) override {
        std::lock_guard<std::mutex> g(lock);
        points.emplace_back(x, y);
    }
    std::string stateAccount() override { return "{\"ticks\":" + std::to_string(ticks.load()) + "}"; }
    void showWholePictures() override {
        feed.observer(LiveFeed::kMap).painted(map.data(), kMapW, kMapH, 0, 0, kMapW, kMapH);
        feed.observer(LiveFeed::kMonitor).painted(monitor.data(), kMonW, kMonH, 0, 0, kMonW, kMonH);
    }

    std::atomic<int> ticks{0};
    // Whether the stripes are noise (about 64 KiB a tick to send) or one
    // colour (a few bytes).
    std::atomic<bool> noisy{true};
    std::atomic<long long> longestGapMs{0};
    std::vector<uint32_t> map;
    std::vector<uint32_t> monitor;
    std::mutex lock;
    std::vector<std::pair<int32_t, int32_t>> clicks;
    std::vector<std::pair<int32_t, int32_t>> points;

private:
    void run() {
        auto last = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> l(lock);
        while (!stopping) {
            wakeUp.wait_for(l, 20ms, [this] { return stopping || woken; });
            const bool wake = std::exchange(woken, false);
            l.unlock();
            if (wake) feed.onWake(*this);
            const auto now = std::chrono::steady_clock::now();
            if (now - last >= 20ms) {
                const long long gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
                longestGapMs = std::max(longestGapMs.load(), gap);
                last = now;
                const int t = ++ticks;
                // A stripe of 16 rows a tick, of noise: about 64 KiB to send.
                const int top = (t * 16) % kMapH;
                const int rows = std::min(16, kMapH - top);
                for (int y = top; y < top + rows; ++y)
                    for (int x = 0; x < kMapW; ++x)
                        map[y * kMapW + x] = noisy ? (noise = noise * 1103515245u + 12345u) >> 8 : t & 0xFF;
                feed.observer(LiveFeed::kMap).painted(map.data(), kMapW, kMapH, 0, top, kMapW, rows);
            }
            l.lock();
        }
    }

    std::thread loop;
    uint32_t noise = 1;
    std::condition_variable wakeUp;
    bool woken = false;
    bool stopping = false;
};

std::vector<uint32_t> decodePng(const std::string& bytes, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    width = height = 0;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<uint32_t> pixels;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return pixels;
}

class LiveServerTest : public ::testing::Test {
protected:
    void SetUp() override { start("127.0.0.1"); }
    void TearDown() override {
        std::this_thread::sleep_for(50ms);
        server->stop();
        // The stand-in windows ticked all along.
        EXPECT_GT(windows.ticks.load(), 0);
        EXPECT_LT(windows.longestGapMs.load(), 300) << "a request held up the windows' loop";
    }
    void start(const std::string& host) {
        LiveServerLimits limits;
        limits.readTimeout = 1s;
        limits.writeTimeout = 1s;
        server = std::make_unique<LiveServer>(ServeAddress{host, 0}, windows.feed, limits);
        ASSERT_EQ(server->open(), "");
        port = server->port();
        server->start();
    }
    std::string hostLine() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }
    std::string origin() const { return "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n"; }

    StandInWindows windows;
    std::unique_ptr<LiveServer> server;
    uint16_t port = 0;
};

TEST_F(LiveServerTest, EveryRequestGetsItsStatus) {
    const std::string p = std::to_string(port);
    const std::string host = hostLine();
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"the page", get(port, "/"), 200},
        {"the monitor's page", get(port, "/monitor"), 200},
        {"the map", get(port, "/map.png"), 200},
        {"the monitor", get(port, "/monitor.png"), 200},
        {"the state", get(port, "/state.json"), 200},
        {"the map's stream view", get(port, "/map"), 200},
        {"the status", get(port, "/status.json"), 200},
        {"the legend", get(port, "/legend.png"), 200},
        {"a point", "POST /point?x=30&y=40 HTTP/1.1\r\n" + host + origin() + "Content-Length: 0\r\n\r\n", 204},
        {"a point without Origin", "POST /point?x=30&y=40 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 403},
        {"a point by GET", get(port, "/point?x=1&y=1"), 405},
        {"a point outside the map",
         "POST /point?x=0&y=99999 HTTP/1.1\r\n" + host + origin() + "Content-Length: 0\r\n\r\n",
         400},
        {"localhost by name", "GET / HTTP/1.1\r\nHost: localhost:" + p + "\r\nConnection: close\r\n\r\n", 200},
        {"a malformed request line", "GARBAGE\r\n\r\n", 400},
        {"no version", "GET /\r\n\r\n", 400},
        {"an 8 KiB header", "GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(8192, 'a') + "\r\n\r\n", 400},
        {"an unknown method", "BREW / HTTP/1.1\r\n" + host + "\r\n", 400},
        {"a wrong method", "PUT / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405},
        {"DELETE of a picture", "DELETE /map.png HTTP/1.1\r\n" + host + "\r\n", 405},
        {"a click by GET", get(port, "/click?x=1&y=1"), 405},
        {"a path with ..", get(port, "/../etc/passwd"), 404},
        {"an escaped ..", get(port, "/%2e%2e/map.png"), 404},
        {"a NUL", get(port, "/map.png%00"), 404},
        {"a file", get(port, "/index.html"), 404},
        {"a foreign Host", "GET / HTTP/1.1\r\nHost: attacker.example:" + p + "\r\n\r\n", 403},
        {"the loopback on another port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 403},
        {"no Host", "GET / HTTP/1.0\r\n\r\n", 400},
        {"a click", "POST /click?x=10&y=20 HTTP/1.1\r\n" + host + origin() + "Content-Length: 0\r\n\r\n", 204},
        {"a click without Origin", "POST /click?x=10&y=20 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 403},
        {"a click from another site",
         "POST /click?x=10&y=20 HTTP/1.1\r\n" + host + "Origin: http://attacker.example\r\nContent-Length: 0\r\n\r\n",
         403},
        {"a click outside the map",
         "POST /click?x=1024&y=0 HTTP/1.1\r\n" + host + origin() + "Content-Length: 0\r\n\r\n",
         400},
        {"a click at no pixel",
         "POST /click?x=-1&y=a HTTP/1.1\r\n" + host + origin() + "Content-Length: 0\r\n\r\n",
         400},
        {"a click with a body",
         "POST /click?x=1&y=1 HTTP/1.1\r\n" + host + origin() + "Content-Length: 100000\r\n\r\n",
         413},
    };
    for (const auto& c : cases) {
        const std::string answer = roundTrip(port, c.request, 5s);
        EXPECT_EQ(statusOf(answer), c.status) << c.what << ":\n" << answer.substr(0, 300);
        // Nothing invites another site's page to read the answer.
        EXPECT_EQ(answer.find("Access-Control-Allow-Origin"), std::string::npos) << c.what;
    }
    // The one click taken, at its pixel.
    std::lock_guard<std::mutex> g(windows.lock);
    EXPECT_EQ(windows.clicks, (std::vector<std::pair<int32_t, int32_t>>{{10, 20}}));
    EXPECT_EQ(windows.points, (std::vector<std::pair<int32_t, int32_t>>{{30, 40}}));
}

TEST_F(LiveServerTest, PicturesAreTheWindowsPixelsAndTheStateComesFromTheWindows) {
    const std::string answer = roundTrip(port, get(port, "/monitor.png"));
    ASSERT_EQ(statusOf(answer), 200);
    int w = 0;
    int h = 0;
    EXPECT_EQ(decodePng(bodyOf(answer), w, h), windows.monitor);
    EXPECT_EQ(w, kMonW);
    EXPECT_EQ(h, kMonH);
    const std::string state = bodyOf(roundTrip(port, get(port, "/state.json")));
    EXPECT_EQ(state.rfind("{\"ticks\":", 0), 0u) << state;
}

TEST_F(LiveServerTest, AViewerGetsTheWholePicturesThenEachChange) {
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    sendAll(fd, get(port, "/events"));
    // The head, the retry line, the whole pictures (the map's piece first),
    // then stripes of 16 rows as the windows paint them.
    const std::string stream = readAnswer(fd, 2s, 1 << 22);
    ::close(fd);
    EXPECT_EQ(statusOf(stream), 200);
    EXPECT_NE(stream.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(stream.find("retry: 1000"), std::string::npos);
    EXPECT_NE(stream.find("\"p\":0,\"W\":1024,\"H\":528,\"x\":0,\"y\":0"), std::string::npos);
    EXPECT_NE(stream.find("\"p\":1,\"W\":120,\"H\":90,\"x\":0,\"y\":0"), std::string::npos);
    EXPECT_NE(stream.find("\"p\":0,\"W\":1024,\"H\":528,\"x\":0,\"y\":16,"), std::string::npos)
        << "no stripe came after the whole pictures";
}

TEST_F(LiveServerTest, SixteenViewersAtMostAndOneThatStopsReadingIsDropped) {
    windows.noisy = false;
    std::vector<int> viewers;
    for (int i = 0; i < 16; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        // A viewer that never reads.
        sendAll(fd, get(port, "/events"));
        viewers.push_back(fd);
    }
    ASSERT_TRUE([&] {
        for (int i = 0; i < 200 && server->viewers() < 16; ++i) std::this_thread::sleep_for(10ms);
        return server->viewers() == 16;
    }()) << server->viewers()
         << " viewers";
    EXPECT_EQ(statusOf(roundTrip(port, get(port, "/events"), 5s)), 503);
    // The other requests are still served.
    EXPECT_EQ(statusOf(roundTrip(port, get(port, "/state.json"), 5s)), 200);
    // None of them reads: each is dropped once its buffers are full and the
    // write has waited its time.
    windows.noisy = true;
    bool dropped = false;
    for (int i = 0; i < 2000 && !dropped; ++i) {
        std::this_thread::sleep_for(10ms);
        dropped = server->viewers() == 0;
    }
    EXPECT_TRUE(dropped) << server->viewers() << " viewers still held";
    for (int fd : viewers) ::close(fd);
}

TEST_F(LiveServerTest, AHundredConnectionsAtOnceAndSilentOnesAreClosed) {
    std::vector<int> silent;
    for (int i = 0; i < 100; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0) << i;
        silent.push_back(fd);
    }
    // Each silent connection is closed within the read time-out (1 s here)
    // once a worker takes it; then the next requests are served.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(statusOf(roundTrip(port, get(port, "/state.json"), 15s)), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    for (int fd : silent) {
        EXPECT_EQ(readAnswer(fd, 10s), "") << "a silent connection got an answer";
        ::close(fd);
    }
}

TEST(LiveServerElsewhere, EveryRequestCarriesTheToken) {
    StandInWindows windows;
    LiveServer server(ServeAddress{"0.0.0.0", 0}, windows.feed);
    ASSERT_EQ(server.open(), "");
    server.start();
    const std::string token = server.token();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(server.url().find("?token=" + token), std::string::npos);
    std::string wrong = token;
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    const uint16_t port = server.port();
    const auto status = [&](const std::string& target) { return statusOf(roundTrip(port, get(port, target), 5s)); };
    EXPECT_EQ(status("/state.json"), 403);
    EXPECT_EQ(status("/state.json?token="), 403);
    EXPECT_EQ(status("/state.json?token=" + wrong), 403);
    EXPECT_EQ(status("/state.json?token=" + token.substr(0, 31)), 403);
    EXPECT_EQ(status("/map.png?token=" + token), 200);
    // Any name may reach it there; the token is what counts.
    EXPECT_EQ(statusOf(roundTrip(port, "GET /?token=" + token + " HTTP/1.1\r\nHost: tablet.lan:8470\r\n\r\n", 5s)),
              200);
    server.stop();
    // Each start makes a token of its own.
    LiveServer another(ServeAddress{"0.0.0.0", 0}, windows.feed);
    EXPECT_NE(another.token(), token);
}

TEST(Token, ComparedWhole) {
    EXPECT_TRUE(sameToken("0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(sameToken("0123456789abcdef0123456789abcdee", "0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(sameToken("1123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(sameToken("0123456789abcdef0123456789abcdef0", "0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(sameToken("", "0123456789abcdef0123456789abcdef"));
}

TEST(ServeAddress, ReadFromTheCommandLine) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"8470", true, "127.0.0.1", 8470},
        {"127.0.0.1:8470", true, "127.0.0.1", 8470},
        {"localhost:8470", true, "127.0.0.1", 8470},
        {"0.0.0.0:8470", true, "0.0.0.0", 8470},
        {"192.168.1.20:80", true, "192.168.1.20", 80},
        {"0", true, "127.0.0.1", 0},
        {"65535", true, "127.0.0.1", 65535},
        {"65536", false, "", 0},
        {"", false, "", 0},
        {":8470", false, "", 0},
        {"256.1.1.1:8470", false, "", 0},
        {"1.2.3:8470", false, "", 0},
        {"example.com:8470", false, "", 0},
        {"8470:", false, "", 0},
        {"-1", false, "", 0},
        {"[::1]:8470", false, "", 0},
    };
    for (const auto& c : cases) {
        const auto a = parseServeAddress(c.text);
        ASSERT_EQ(a.has_value(), c.ok) << c.text;
        if (!a) continue;
        EXPECT_EQ(a->host, c.host) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
        EXPECT_EQ(a->loopback(), std::string(c.host) == "127.0.0.1") << c.text;
    }
}

}  // namespace
}  // namespace overseer
