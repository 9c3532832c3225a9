// The feed between the windows' thread and the server's, without a server:
// what a viewer builds from its data equals the windows' pictures, whatever
// it missed; clicks wait only a few deep.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "serve/LiveFeed.h"
#include "serve/StandInWindows.h"

namespace overseer {
namespace {

using namespace std::chrono_literals;
using testing::kMapH;
using testing::kMapW;
using testing::kMonH;
using testing::kMonW;
using testing::ViewedPictures;

// The windows' two pictures, painted by hand, and the feed's publisher.
class Feed : public ::testing::Test {
protected:
    Feed() : map(kMapW * kMapH, 0x102030), monitor(kMonW * kMonH, 0x405060) {
        publisher = std::thread([this] { feed.publish(); });
    }
    ~Feed() override {
        feed.stop();
        publisher.join();
    }
    void paintWhole() {
        feed.observer(LiveFeed::kMap).painted(map.data(), kMapW, kMapH, 0, 0, kMapW, kMapH);
        feed.observer(LiveFeed::kMonitor).painted(monitor.data(), kMonW, kMonH, 0, 0, kMonW, kMonH);
    }
    // One pixel changed and handed over as a 1 x 1 rectangle.
    void paintPixel(LiveFeed::Picture p, int x, int y, uint32_t colour) {
        std::vector<uint32_t>& pixels = p == LiveFeed::kMap ? map : monitor;
        const int w = p == LiveFeed::kMap ? kMapW : kMonW;
        const int h = p == LiveFeed::kMap ? kMapH : kMonH;
        pixels[y * w + x] = colour;
        feed.observer(p).painted(pixels.data(), w, h, x, y, 1, 1);
    }
    // A viewer's next data, as the server asks for it when the feed's notice
    // comes; empty when nothing came within the time.
    std::string next(uint64_t& seen, std::chrono::milliseconds within = 3s) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            std::string text;
            for (const LiveFeed::Text& t : feed.nextFor(seen)) text += *t;
            if (!text.empty()) return text;
            std::this_thread::sleep_for(1ms);
        }
        return {};
    }
    void expectSeesTheWindows(const ViewedPictures& v, const char* what) {
        EXPECT_EQ(v.width[LiveFeed::kMap], kMapW) << what;
        EXPECT_TRUE(v.pixels[LiveFeed::kMap] == map) << what << ": the viewer's map differs";
        EXPECT_TRUE(v.pixels[LiveFeed::kMonitor] == monitor) << what << ": the viewer's monitor differs";
    }

    LiveFeed feed{[] {}};
    std::vector<uint32_t> map;
    std::vector<uint32_t> monitor;
    std::thread publisher;
};

TEST_F(Feed, AViewerThatFellBehindWhileWaitingGetsWholePictures) {
    feed.addInterest();
    paintWhole();
    uint64_t behind = LiveFeed::kSeenNone;
    ViewedPictures slow;
    ASSERT_TRUE(slow.apply(next(behind)));
    expectSeesTheWindows(slow, "at first");
    // Another viewer keeps up while more changes than the feed keeps go by,
    // each in a tile row of its own.
    uint64_t keptUp = behind;
    ViewedPictures quick = slow;
    for (int i = 0; i < static_cast<int>(LiveFeed::kKeptUpdates) + 8; ++i) {
        paintPixel(LiveFeed::kMap, 100, 16 + i * 8, 0x010101 * static_cast<uint32_t>(i + 1));
        const std::string update = next(keptUp);
        ASSERT_FALSE(update.empty()) << "change " << i << " was not published";
        ASSERT_TRUE(quick.apply(update));
    }
    expectSeesTheWindows(quick, "the viewer that kept up");
    // The one that waited all that time gets both whole pictures, not the
    // last of the updates only.
    const std::string text = next(behind);
    EXPECT_NE(text.find("\"p\":0,\"W\":1024,\"H\":528,\"x\":0,\"y\":0,"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("\"p\":1,\"W\":120,\"H\":90,\"x\":0,\"y\":0,"), std::string::npos) << text.substr(0, 200);
    ASSERT_TRUE(slow.apply(text));
    expectSeesTheWindows(slow, "the viewer that fell behind");
    feed.dropInterest();
}

TEST_F(Feed, AChangeInTheRightMostTileColumnReachesTheViewer) {
    // The map is 16 tiles wide exactly; the monitor's last column is 56 wide.
    const struct {
        LiveFeed::Picture picture;
        int x, y;
    } cases[] = {
        {LiveFeed::kMap, kMapW - 1, 200},
        {LiveFeed::kMap, kMapW - LiveFeed::kTileWidth, kMapH - 1},
        {LiveFeed::kMonitor, kMonW - 1, 40},
        {LiveFeed::kMonitor, LiveFeed::kTileWidth, kMonH - 1},
        {LiveFeed::kMonitor, 0, 0},
    };
    feed.addInterest();
    paintWhole();
    uint64_t seen = LiveFeed::kSeenNone;
    ViewedPictures viewer;
    ASSERT_TRUE(viewer.apply(next(seen)));
    uint32_t colour = 0xA00000;
    for (const auto& c : cases) {
        paintPixel(c.picture, c.x, c.y, ++colour);
        const std::string update = next(seen);
        EXPECT_FALSE(update.empty()) << "a change at " << c.x << "," << c.y << " of picture " << c.picture
                                     << " never reached the viewer";
        ASSERT_TRUE(viewer.apply(update));
        expectSeesTheWindows(viewer, "after a change at the edge");
    }
    feed.dropInterest();
}

TEST_F(Feed, InterestComingAndGoingWhileChangesArePublished) {
    // Viewers come and go while the publisher works on changes (its copy of
    // the viewers' picture is forgotten each time the last one goes): under
    // ThreadSanitizer this is where a flag shared without the lock shows.
    for (int round = 0; round < 100; ++round) {
        feed.addInterest();
        paintWhole();
        paintPixel(LiveFeed::kMap, round % kMapW, (round * 7) % kMapH, 0x300000 + static_cast<uint32_t>(round));
        std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 500));
        feed.dropInterest();
    }
    // Then a viewer still gets what the windows show.
    feed.addInterest();
    paintWhole();
    uint64_t seen = LiveFeed::kSeenNone;
    ViewedPictures viewer;
    ASSERT_TRUE(viewer.apply(next(seen)));
    expectSeesTheWindows(viewer, "after 100 viewers came and went");
    feed.dropInterest();
}

TEST_F(Feed, ClicksWaitForTheWindowsAFewDeepAtMost) {
    paintWhole();  // the map's size, known without a viewer
    struct Host : LiveHostInterface {
        std::vector<std::pair<int32_t, int32_t>> clicks;
        void click(int32_t x, int32_t y) override { clicks.emplace_back(x, y); }
        void point(int32_t, int32_t) override {}
        std::string stateAccount() override { return "{}"; }
        void showWholePictures() override {}
    } host;
    EXPECT_EQ(feed.postClick(kMapW, 0), LiveFeed::Click::kOutside);
    EXPECT_EQ(feed.postClick(0, kMapH), LiveFeed::Click::kOutside);
    for (std::size_t i = 0; i < LiveFeed::kMaxClicks; ++i)
        EXPECT_EQ(feed.postClick(static_cast<int32_t>(i), 1), LiveFeed::Click::kTaken) << i;
    EXPECT_EQ(feed.postClick(9, 9), LiveFeed::Click::kBusy) << "the windows did not take the first ones yet";
    feed.onWake(host);
    EXPECT_EQ(host.clicks.size(), LiveFeed::kMaxClicks);
    EXPECT_EQ(feed.postClick(9, 9), LiveFeed::Click::kTaken);
}

}  // namespace
}  // namespace overseer
