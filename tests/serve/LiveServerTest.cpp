// The live view's server in this process, with stand-in windows on a thread of
// their own that tick every 20 ms: what every request gets, and that no
// request, however bad or slow, holds up a tick.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "atlas/AtlasFormat.h"
#include "game/LocationKind.h"
#include "serve/LiveFeed.h"
#include "serve/LiveServer.h"
#include "serve/Token.h"
#include "serve/RawHttp.h"
#include "serve/StandInWindows.h"

namespace overseer {
namespace {

using namespace std::chrono_literals;
using testing::bodyOf;
using testing::connectTo;
using testing::decodePng;
using testing::get;
using testing::kMapH;
using testing::kMapW;
using testing::kMonH;
using testing::kMonW;
using testing::readAnswer;
using testing::roundTrip;
using testing::sendAll;
using testing::StandInWindows;
using testing::statusOf;

// Starts a server on a port of its own for each test and checks, once the test is over, that the
// windows kept their pace. Derived fixtures override SetUp() to call start() with other time-outs.
// A test body may break off at a failed ASSERT: TearDown() still runs and stops the server.
class LiveServerTest : public ::testing::Test {
protected:
    void SetUp() override { start("127.0.0.1"); }
    // The 50 ms span at least two of the windows' 20 ms ticks, so the tick count is above 0 even
    // after a test that finished at once.
    void TearDown() override {
        std::this_thread::sleep_for(50ms);
        server->stop();
        // The stand-in windows ticked all along.
        EXPECT_GT(windows.ticks.load(), 0);
        // 300 ms is fifteen ticks, room for a busy machine but not for a loop that waits on a
        // client. A test that holds the windows up on purpose has to set longestGapMs back to 0
        // before it ends.
        EXPECT_LT(windows.longestGapMs.load(), 300) << "a request held up the windows' loop";
    }
    // The windows' time-out keeps the server's default unless a test gives one; the read and write
    // time-outs are cut to 1 s, so that tests with silent or unread connections end soon. The
    // ASSERT inside needs a function that returns void, and it leaves start() only, with port
    // still 0.
    void start(const std::string& host, std::chrono::milliseconds windowsTimeout = LiveServerLimits{}.windowsTimeout) {
        LiveServerLimits limits;
        limits.windowsTimeout = windowsTimeout;
        limits.readTimeout = 1s;
        limits.writeTimeout = 1s;
        // Port 0 lets the system pick a free one, so tests run side by side do not collide. The
        // real number is known only after open(), which is why port is read between open() and
        // start().
        server = std::make_unique<LiveServer>(ServeAddress{host, 0}, windows.feed, limits);
        ASSERT_EQ(server->open(), "");
        port = server->port();
        server->start();
    }
    // Carries its own line end, so requests are put together by plain concatenation; whoever
    // builds the request adds the empty line that ends the head. The port belongs in it: the same
    // address with port 1 is refused with 403 below.
    std::string hostLine() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }
    // Kept apart from hostLine() so that a POST can be sent without it: the same click gets 204
    // with this line and 403 without.
    std::string origin() const { return "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n"; }

    // Declared before the server, hence destroyed after it: the server was built on windows.feed
    // and must go first.
    StandInWindows windows;
    std::unique_ptr<LiveServer> server;
    uint16_t port = 0;
};

// The table holds exactly one click and one point that are good. The lists compared at the end
// therefore also show that none of the refused ones, such as x=1024 on a map 1024 wide (0 to
// 1023), reached the windows.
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
        {"an 8 KiB header", "GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(8192, 'a') + "\r\n\r\n", 431},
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
        // EXPECT rather than ASSERT, so one wrong status does not hide the cases after it. The
        // answer is cut to 300 characters because some of them are whole pictures.
        EXPECT_EQ(statusOf(answer), c.status) << c.what << ":\n" << answer.substr(0, 300);
        // Nothing invites another site's page to read the answer.
        EXPECT_EQ(answer.find("Access-Control-Allow-Origin"), std::string::npos) << c.what;
    }
    // The one click taken, at its pixel, once the windows ran their work.
    for (int i = 0; i < 200; ++i) {
        {
            // Held for the look only and released before the sleep; kept through the sleep, it
            // would shut out the windows' thread that has to add the click.
            std::lock_guard<std::mutex> g(windows.lock);
            if (!windows.clicks.empty()) break;
        }
        // The 204 says that the click was taken, not that the windows have handled it, so the test
        // polls: 200 rounds of 10 ms, about 2 s at most.
        std::this_thread::sleep_for(10ms);
    }
    std::lock_guard<std::mutex> g(windows.lock);
    // Compares the whole list, so a click delivered twice fails as well as one that got lost.
    EXPECT_EQ(windows.clicks, (std::vector<std::pair<int32_t, int32_t>>{{10, 20}}));
    EXPECT_EQ(windows.points, (std::vector<std::pair<int32_t, int32_t>>{{30, 40}}));
}

TEST_F(LiveServerTest, PicturesAreTheWindowsPixelsAndTheStateComesFromTheWindows) {
    const std::string answer = roundTrip(port, get(port, "/monitor.png"));
    ASSERT_EQ(statusOf(answer), 200);
    int w = 0;
    int h = 0;
    // PNG loses nothing, so the decoded pixels must equal the painted ones exactly. The call also
    // fills w and h, which is why they are checked after it.
    EXPECT_EQ(decodePng(bodyOf(answer), w, h), windows.monitor);
    EXPECT_EQ(w, kMonW);
    EXPECT_EQ(h, kMonH);
    const std::string state = bodyOf(roundTrip(port, get(port, "/state.json")));
    // rfind from position 0 can match at the very start only, which makes this a test for the
    // prefix.
    EXPECT_EQ(state.rfind("{\"ticks\":", 0), 0u) << state;
}

TEST_F(LiveServerTest, AViewerGetsTheWholePicturesThenEachChange) {
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    // The answer to this request has no end: the stream goes on until one side closes, so the test
    // reads for a time and then closes.
    sendAll(fd, get(port, "/events"));
    // The head, the retry line, the whole pictures (the map's piece first),
    // then stripes of 16 rows as the windows paint them.
    // (Read until a stripe came, wherever it lies: a sanitizer build encodes
    // slowly and may let a few go by.)
    const std::regex stripe("\"p\":0,\"W\":1024,\"H\":528,\"x\":0,\"y\":[1-9]");
    // Everything read is kept in one string, since a read may end in the middle of an event; the
    // pattern is then looked for across the joins. The first digit of y must be 1 to 9, so a
    // stripe at row 16 matches and the whole picture at row 0 does not.
    std::string stream;
    for (int i = 0; i < 20 && !std::regex_search(stream, stripe); ++i) stream += readAnswer(fd, 500ms, 1 << 24);
    ::close(fd);
    EXPECT_EQ(statusOf(stream), 200);
    EXPECT_NE(stream.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(stream.find("retry: 1000"), std::string::npos);
    // W and H are the size of the whole picture even when the piece is a stripe; x and y say where
    // the piece lies. p is 0 for the map and 1 for the monitor.
    EXPECT_NE(stream.find("\"p\":0,\"W\":1024,\"H\":528,\"x\":0,\"y\":0"), std::string::npos);
    EXPECT_NE(stream.find("\"p\":1,\"W\":120,\"H\":90,\"x\":0,\"y\":0"), std::string::npos);
    EXPECT_TRUE(std::regex_search(stream, stripe)) << "no stripe came after the whole pictures";
}

TEST_F(LiveServerTest, SixteenViewersAtMostAndOneThatStopsReadingIsDropped) {
    // Flat pictures encode to little, so the unread streams stay small while the sixteen viewers
    // are being counted. Noise, switched on further down, is what fills their buffers.
    windows.noisy = false;
    std::vector<int> viewers;
    for (int i = 0; i < 16; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        // A viewer that never reads.
        sendAll(fd, get(port, "/events"));
        // The sockets stay open until the end of the test. Closed earlier, they would make the
        // viewer count fall by themselves and prove nothing about the write time-out.
        viewers.push_back(fd);
    }
    // sendAll() returns before the server has read the request, so the count is polled, for about
    // 2 s at most. Without this wait the seventeenth request could find a free place and get 200
    // instead of 503.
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
    // Up to 20 s: the buffers have to fill first, and then a write has to wait out its 1 s.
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
    // Waited out one after another, the 100 silent connections would take 100 x 1 s before this
    // request had its turn. An answer in under 10 s needs many of them handled at once. The
    // request itself may take 15 s, so a slow answer shows up as a failed time and not as a lost
    // status.
    EXPECT_EQ(statusOf(roundTrip(port, get(port, "/state.json"), 15s)), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    for (int fd : silent) {
        EXPECT_EQ(readAnswer(fd, 10s), "") << "a silent connection got an answer";
        ::close(fd);
    }
}

// The atlas's paths, and marker edits however they come: each bad one gets
// its 4xx and changes nothing.
// A marker edit answered "The windows did not answer." is never done later;
// one the windows took and answer late is waited for and answered as done.
class LiveServerLateWindows : public LiveServerTest {
protected:
    // 500 ms lies between the two waits the test makes: held windows outlast it and lead to a 503,
    // and the delay of 750 ms is longer than it too, but starts after the windows took the edit.
    void SetUp() override { start("127.0.0.1", 500ms); }
};

TEST_F(LiveServerLateWindows, AMarkerEditAnsweredAsNotDoneIsNeverDone) {
    AtlasKeeper keeper(std::filesystem::temp_directory_path() / "overseer-never-saved-late.json", "test");
    const AreaKey base{2, 7, Indoor};
    // The key is stored twice, as the map's index and inside the area, and the two have to agree.
    // The area must exist beforehand, since an edit to an unknown one gets 404.
    keeper.atlas().areas()[base].key = base;
    windows.desk = std::make_unique<AtlasDesk>(keeper, OVERSEER_BIN_DIR);
    const std::string note = R"({"m": 2, "p": 7, "k": "indoor", "op": "add", "x": 3, "y": 4, "kind": "note"})";
    const std::string add = "POST /atlas/marker HTTP/1.1\r\n" + hostLine() + origin() +
                            "Content-Length: " + std::to_string(note.size()) + "\r\n\r\n" + note;
    const auto markers = [&] {
        const std::string answer = roundTrip(port, get(port, "/atlas.json?m=2&p=7&k=indoor"), 5s);
        // With these arguments a text that is no JSON gives a discarded value instead of an
        // exception, so the answer can be printed with the failure.
        const nlohmann::json list = nlohmann::json::parse(bodyOf(answer), nullptr, false);
        EXPECT_FALSE(list.is_discarded()) << answer;
        // 999 is a count no check here expects, so an unreadable answer fails the comparison too
        // and cannot pass for an empty list.
        return list.is_discarded() ? std::size_t{999} : list["areas"][0]["markers"].size();
    };

    // The windows leave the feed alone from here on, so the edit waits its 500 ms untouched and is
    // answered 503.
    windows.feedHeld = true;
    const std::string late = roundTrip(port, add, 5s);
    EXPECT_EQ(statusOf(late), 503) << late;
    windows.feedHeld = false;
    // Several ticks of 20 ms: an edit still queued after its 503 would be carried out in this time
    // and counted below.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(markers(), 0u) << "done after the answer said it was not";

    // Now the windows take the edit but answer after 750 ms, past the 500 ms. A 503 here would be
    // untrue, as the marker does get added, and a client that tried again would add a second one.
    windows.atlasDelayMs = 750;
    EXPECT_EQ(statusOf(roundTrip(port, add, 5s)), 200);
    windows.atlasDelayMs = 0;
    // One and not two: the edit that was answered 503 has not turned up later either.
    EXPECT_EQ(markers(), 1u);
    windows.longestGapMs = 0;  // the windows were held up on purpose
}

TEST_F(LiveServerTest, MarkerEditsAreCheckedAndABadOneChangesNothing) {
    // Never saved: nothing here ticks or ends it.
    AtlasKeeper keeper(std::filesystem::temp_directory_path() / "overseer-never-saved.json", "test");
    const AreaKey base{2, 7, Indoor};
    // Filled to the limit just below, directly in the atlas, so that one more marker sent through
    // the server meets the 409.
    const AreaKey full{2, 8, Indoor};
    for (const AreaKey& key : {base, full}) keeper.atlas().areas()[key].key = key;
    for (int i = 0; i < kMaxMarkers; ++i)
        keeper.atlas().areas()[full].markers.push_back({i + 1, 1, 1, MarkerKind::Note, ""});
    windows.desk = std::make_unique<AtlasDesk>(keeper, OVERSEER_BIN_DIR);

    const std::string host = hostLine();
    // Content-Length is counted from the body, so a case fails for what it is about and not for a
    // wrong length. The headers must bring their own line ends; an empty string leaves out Origin.
    const auto post = [&](const std::string& body, const std::string& headers) {
        return "POST /atlas/marker HTTP/1.1\r\n" + host + headers + "Content-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    };
    // Takes the inside of the object without braces and always names the area 2, 7, indoor. Cases
    // about another area or another edit spell out their JSON.
    const auto add = [](const std::string& fields) {
        return R"({"m": 2, "p": 7, "k": "indoor", "op": "add", )" + fields + "}";
    };
    const std::string note = add(R"("x": 3, "y": 4, "kind": "note", "text": "crate")");
    std::string e280;
    // Each escape is six bytes in the request but one character once parsed: 280 of them are 1,680
    // bytes, below the body's limit, and 560 bytes as UTF-8. Accepting them while 281 plain
    // letters are refused shows that characters are counted, not bytes.
    for (int i = 0; i < 280; ++i) e280 += "\\u00e9";
    const struct {
        const char* what;
        std::string request;
        // Also decides what the atlas must look like afterwards: a POST with 200 adds one marker,
        // and everything else leaves the list as it was.
        int status;
    } cases[] = {
        {"the atlas page", get(port, "/atlas"), 200},
        {"the atlas", get(port, "/atlas.json"), 200},
        {"one area of it", get(port, "/atlas.json?m=2&p=7&k=indoor"), 200},
        {"the atlas of no area", get(port, "/atlas.json?m=2&p=7&k=station"), 400},
        {"an area's picture", get(port, "/atlas/area.png?m=2&p=7&k=indoor"), 200},
        {"an unknown area's picture", get(port, "/atlas/area.png?m=3&p=7&k=indoor"), 404},
        {"a picture of no area", get(port, "/atlas/area.png?m=2&p=7"), 400},
        {"a picture of a mission too large", get(port, "/atlas/area.png?m=999999&p=7&k=indoor"), 400},
        {"a picture of a planet in words", get(port, "/atlas/area.png?m=2&p=seven&k=indoor"), 400},
        {"a marker", post(note, origin()), 200},
        {"a marker by GET", get(port, "/atlas/marker"), 405},
        {"a marker without Origin", post(note, ""), 403},
        {"a marker from another site", post(note, "Origin: http://attacker.example\r\n"), 403},
        {"a marker without Content-Length", "POST /atlas/marker HTTP/1.1\r\n" + host + origin() + "\r\n" + note, 411},
        {"a marker of 4 KiB and a byte",
         post(add(R"("x": 3, "y": 4, "kind": "note", "text": ")" + std::string(4096, 'a') + "\""), origin()),
         413},
        {"280 characters, written as escapes",
         post(add(R"("x": 3, "y": 5, "kind": "note", "text": ")" + e280 + "\""), origin()),
         200},
        {"281 characters",
         post(add(R"("x": 3, "y": 4, "kind": "note", "text": ")" + std::string(281, 'a') + "\""), origin()),
         400},
        {"an unknown area",
         post(R"({"m": 3, "p": 7, "k": "indoor", "op": "add", "x": 1, "y": 1, "kind": "note"})", origin()),
         404},
        {"a 257th marker",
         post(R"({"m": 2, "p": 8, "k": "indoor", "op": "add", "x": 1, "y": 1, "kind": "note"})", origin()),
         409},
        {"a cell off the map", post(add(R"("x": 64, "y": 4, "kind": "note")"), origin()), 400},
        {"a cell below the map", post(add(R"("x": 3, "y": 32, "kind": "note")"), origin()), 400},
        {"a cell in words", post(add(R"("x": "3", "y": 4, "kind": "note")"), origin()), 400},
        {"an unknown kind", post(add(R"("x": 3, "y": 4, "kind": "treasure")"), origin()), 400},
        {"text that is no string", post(add(R"("x": 3, "y": 4, "kind": "note", "text": ["a"])"), origin()), 400},
        {"malformed JSON", post(R"({"m": 2, "p": 7, "k": "indoor", "op": "add",)", origin()), 400},
        {"JSON that is no object", post("[1, 2]", origin()), 400},
        {"not UTF-8", post(add("\"x\": 3, \"y\": 4, \"kind\": \"note\", \"text\": \"\xC3\""), origin()), 400},
        {"an unknown edit", post(R"({"m": 2, "p": 7, "k": "indoor", "op": "paint", "id": 1})", origin()), 400},
        {"an unknown marker moved",
         post(R"({"m": 2, "p": 7, "k": "indoor", "op": "move", "id": 5, "x": 1, "y": 1})", origin()),
         404},
        {"an unknown marker deleted",
         post(R"({"m": 2, "p": 7, "k": "indoor", "op": "delete", "id": 5})", origin()),
         404},
        {"the way out in no area",
         "POST /atlas/wayout HTTP/1.1\r\n" + host + origin() + "Content-Length: 0\r\n\r\n",
         409},
        {"the way out without Origin", "POST /atlas/wayout HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 403},
    };
    // The atlas as the windows hold it, read through them.
    const auto markers = [&] {
        const nlohmann::json list =
            nlohmann::json::parse(bodyOf(roundTrip(port, get(port, "/atlas.json?m=2&p=7&k=indoor"), 5s)));
        // Returns the markers themselves and not their number, so a refused edit that changed a
        // text or a place would be noticed as well.
        return list["areas"][0]["markers"];
    };
    nlohmann::json before = markers();
    for (const auto& c : cases) {
        const std::string answer = roundTrip(port, c.request, 5s);
        EXPECT_EQ(statusOf(answer), c.status) << c.what << ":\n" << answer.substr(0, 300);
        nlohmann::json now = markers();
        // The table's only POSTs with 200 are adds. Moves and deletes that succeed would break the
        // count of one more, so they are tested after the loop.
        if (c.status == 200 && std::string_view(c.request).starts_with("POST")) {
            EXPECT_EQ(now.size(), before.size() + 1) << c.what;
        } else {
            EXPECT_EQ(now, before) << c.what << " changed the atlas";
        }
        // Each case is measured against the state right before it, so a failure names the request
        // that caused it.
        before = std::move(now);
    }
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0]["text"], "crate");
    EXPECT_EQ(before[1]["text"].get<std::string>().size(), 560u) << "280 characters of two bytes";
    const nlohmann::json list = nlohmann::json::parse(bodyOf(roundTrip(port, get(port, "/atlas.json"), 5s)));
    ASSERT_EQ(list["areas"].size(), 2u);
    // 64 columns by 32 rows make 2,048 cells, in line with x=64 and y=32 being refused above.
    EXPECT_EQ(list["areas"][0]["cells"], 2048);
    // No area is the current one, which is also why the way out was answered 409.
    EXPECT_EQ(list["current"], nullptr);

    // Moved and deleted, once.
    const std::string id = before[0]["id"].dump();
    // Uses the id the server gave out, not an assumed one.
    const std::string move = R"({"m": 2, "p": 7, "k": "indoor", "op": "move", "id": )" + id + R"(, "x": 9, "y": 9})";
    EXPECT_EQ(statusOf(roundTrip(port, post(move, origin()), 5s)), 200);
    EXPECT_EQ(markers()[0]["x"], 9);
    const std::string remove = R"({"m": 2, "p": 7, "k": "indoor", "op": "delete", "id": )" + id + "}";
    EXPECT_EQ(statusOf(roundTrip(port, post(remove, origin()), 5s)), 200);
    // The same request again: the id is gone, so the second delete is told so and takes no other
    // marker with it.
    EXPECT_EQ(statusOf(roundTrip(port, post(remove, origin()), 5s)), 404);
    EXPECT_EQ(markers().size(), 1u);
    // The windows' loop ends before the keeper goes (the desk is not asked
    // again).
    server->stop();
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
    // Differs from the token in its last character only and is still a hexadecimal digit, so
    // nothing but a comparison to the very end can refuse it.
    std::string wrong = token;
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    const uint16_t port = server.port();
    const auto status = [&](const std::string& target) { return statusOf(roundTrip(port, get(port, target), 5s)); };
    EXPECT_EQ(status("/state.json"), 403);
    EXPECT_EQ(status("/state.json?token="), 403);
    EXPECT_EQ(status("/state.json?token=" + wrong), 403);
    // The first 31 of the 32 characters: a correct beginning is not enough.
    EXPECT_EQ(status("/state.json?token=" + token.substr(0, 31)), 403);
    EXPECT_EQ(status("/map.png?token=" + token), 200);
    // A marker edit from the page's own origin, without the token.
    EXPECT_EQ(statusOf(roundTrip(port,
                                 "POST /atlas/marker HTTP/1.1\r\nHost: tablet.lan:8470\r\nOrigin: "
                                 "http://tablet.lan:8470\r\nContent-Length: 2\r\n\r\n{}",
                                 5s)),
              403);
    // Any name may reach it there; the token is what counts.
    EXPECT_EQ(statusOf(roundTrip(port, "GET /?token=" + token + " HTTP/1.1\r\nHost: tablet.lan:8470\r\n\r\n", 5s)),
              200);
    // 50 MB of headers without the token: refused at 8 KiB, nothing kept.
    const long before = testing::residentKiB();
    // The head never comes to its end, so the size limit answers with 431 before the token could
    // be looked at; a complete request without it gets 403.
    const std::string answer = testing::sendWhileReading(port,
                                                         "GET /state.json HTTP/1.1\r\nHost: tablet.lan:8470\r\n",
                                                         "X-Pad: " + std::string(1000, 'a') + "\r\n",
                                                         50u << 20,
                                                         10s);
    EXPECT_EQ(statusOf(answer), 431) << answer.substr(0, 200);
    EXPECT_EQ(answer.find(token), std::string::npos);
    // 10 MiB is a fifth of what was sent, so a server that kept the headers would go over it.
    EXPECT_LT(testing::residentKiB() - before, 10 * 1024);
    server.stop();
    // Each start makes a token of its own.
    LiveServer another(ServeAddress{"0.0.0.0", 0}, windows.feed);
    // This server is never opened: the token exists as soon as the object is constructed.
    EXPECT_NE(another.token(), token);
}

// The unequal pairs differ at the last character, at the first, and in length.
TEST(Token, ComparedWhole) {
    EXPECT_TRUE(sameToken("0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(sameToken("0123456789abcdef0123456789abcdee", "0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(sameToken("1123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"));
    // All 32 characters of the real token agree here and one more follows; a comparison over the
    // shorter length would accept it, and the empty string below too.
    EXPECT_FALSE(sameToken("0123456789abcdef0123456789abcdef0", "0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(sameToken("", "0123456789abcdef0123456789abcdef"));
}

TEST(ServeAddress, ReadFromTheCommandLine) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
        bool loopback;  // no token asked for
    } cases[] = {
        {"8470", true, "127.0.0.1", 8470, true},
        {"127.0.0.1:8470", true, "127.0.0.1", 8470, true},
        {"localhost:8470", true, "127.0.0.1", 8470, true},
        {"127.1.2.3:8470", true, "127.1.2.3", 8470, true},
        {"0.0.0.0:8470", true, "0.0.0.0", 8470, false},
        {"192.168.1.20:80", true, "192.168.1.20", 80, false},
        // Addresses that merely hold "127." are other machines' networks.
        {"10.127.0.1:8470", true, "10.127.0.1", 8470, false},
        {"192.168.127.5:8470", true, "192.168.127.5", 8470, false},
        {"1.127.0.1:8470", true, "1.127.0.1", 8470, false},
        {"0", true, "127.0.0.1", 0, true},
        {"65535", true, "127.0.0.1", 65535, true},
        {"65536", false, "", 0, false},
        {"", false, "", 0, false},
        {":8470", false, "", 0, false},
        {"256.1.1.1:8470", false, "", 0, false},
        {"1.2.3:8470", false, "", 0, false},
        {"example.com:8470", false, "", 0, false},
        {"8470:", false, "", 0, false},
        {"-1", false, "", 0, false},
        {"[::1]:8470", false, "", 0, false},
    };
    StandInWindows windows;
    for (const auto& c : cases) {
        const auto a = parseServeAddress(c.text);
        ASSERT_EQ(a.has_value(), c.ok) << c.text;
        // A refused text has no address to look at; the host and port in those rows are fillers
        // that are never compared.
        if (!a) continue;
        EXPECT_EQ(a->host, c.host) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
        EXPECT_EQ(a->loopback(), c.loopback) << c.text;
        // Off the loopback the server asks every request for its token.
        EXPECT_EQ(LiveServer(*a, windows.feed).token().empty(), c.loopback) << c.text;
    }
}

}  // namespace
}  // namespace overseer
