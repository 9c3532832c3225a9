#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "serve/LiveHostInterface.h"
#include "ui/PaintObserverInterface.h"

namespace overseer {

// The one place where the windows' thread and the server's threads meet.
//
// The windows' thread only copies: while someone watches, each painted
// rectangle of the two frame buffers is copied here under the lock, and the
// work the server asked for (clicks, a whole picture, the state's account)
// runs when the server wakes the loop. It never encodes, never waits on the
// network, and with no viewer its paint costs one atomic load.
//
// The server's threads encode: the publisher turns the changed rectangles
// into one update (PNG pieces) for all viewers, and each viewer sends the
// updates it has not seen yet.
class LiveFeed {
public:
    enum Picture { kMap = 0, kMonitor = 1 };
    static constexpr int kPictures = 2;
    using Clock = std::chrono::steady_clock;

    // wake makes the windows' loop call onWake soon (platform::wakeLoop).
    explicit LiveFeed(std::function<void()> wake);

    LiveFeed(const LiveFeed&) = delete;
    LiveFeed& operator=(const LiveFeed&) = delete;

    // --- The windows' thread ---
    // The observer to set on the window that shows this picture.
    PaintObserverInterface& observer(Picture picture) { return observers[picture]; }
    // Runs what the server asked for since the last wake-up.
    void onWake(LiveHostInterface& host);

    // --- The server's threads ---
    // While at least one interest is held, paints are copied here; the first
    // one asks the windows for whole pictures.
    void addInterest();
    void dropInterest();
    // Waits until both pictures are whole (after addInterest); false when the
    // deadline passed or the feed stops.
    bool waitWhole(Clock::time_point deadline);
    // The current picture as PNG (waitWhole first); empty when it is not whole.
    std::string png(Picture picture);
    // A click for the windows, at a pixel of the main window; false when it
    // lies outside the picture.
    bool postClick(int32_t x, int32_t y);
    // The pointer for a moment at a pixel of the main window's map (no
    // press); false when it lies outside the picture. Only the latest point
    // waits for the windows.
    bool postPoint(int32_t x, int32_t y);
    // The short account of what the page says it shows (the link, the game,
    // the place): set by the windows' thread whenever it changes, read by the
    // server without waking the windows. Empty before the first.
    void setStatus(std::string text);
    std::string status();
    // Whether the status was read since the last call: the windows' side
    // writes it anew only while someone reads it.
    bool statusWanted() { return statusRead.exchange(false, std::memory_order_relaxed); }
    // The state's account from the windows' thread; nullopt when the windows
    // did not answer before the deadline.
    std::optional<std::string> state(Clock::time_point deadline);
    // The size of a picture as last painted; {0, 0} before.
    std::pair<int32_t, int32_t> size(Picture picture);

    // The publisher (one server thread): waits for changed rectangles and
    // turns each batch into one update, until stop.
    void publish();
    // A viewer's next data: all updates after `seen` (or, when it has seen
    // none or fell behind the updates kept, both whole pictures), as
    // Server-Sent Events text; waits up to the deadline. Empty when nothing
    // came, nullopt when the feed stops.
    std::optional<std::string> updatesAfter(uint64_t& seen, Clock::time_point deadline);

    // Ends every wait; the publisher returns.
    void stop();

    // How many updates are kept for viewers that are a little behind.
    static constexpr std::size_t kKeptUpdates = 32;
    // Changes are compared with the viewers' picture in tiles of this size.
    static constexpr int32_t kTileWidth = 64;
    static constexpr int32_t kTileHeight = 16;
    // Beyond this many pieces in one update a picture sends their union.
    static constexpr std::size_t kMaxRects = 12;

private:
    struct Rect {
        int32_t x, y, w, h;
    };
    struct Frame {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;
        bool whole = false;
        std::vector<Rect> dirty;
    };
    class Observer final : public PaintObserverInterface {
    public:
        LiveFeed* feed = nullptr;
        Picture picture = kMap;
        void painted(const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y, int32_t w,
                     int32_t h) override {
            feed->painted(picture, pixels, width, height, x, y, w, h);
        }
    };
    struct Update {
        uint64_t seq;
        std::string text;
    };

    void painted(Picture picture, const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                 int32_t w, int32_t h);
    // The pieces of one picture as update text (a JSON object per piece).
    static std::string pieces(Picture picture, const Frame& frame, const std::vector<Rect>& rects);
    // The pieces of `now` that differ from what the viewers show, within the
    // dirty rectangles; the whole picture when they have none yet.
    static std::vector<Rect> changedTiles(const Frame& now, const Frame& shown, const std::vector<Rect>& dirty);
    bool allWhole() const;

    std::function<void()> wakeLoop;
    std::array<Observer, kPictures> observers;
    std::atomic<int> interest{0};
    std::atomic<bool> statusRead{true};
    // Each picture's size as last painted, kept whether anyone watches or not.
    std::array<std::atomic<int32_t>, kPictures> widths{};
    std::array<std::atomic<int32_t>, kPictures> heights{};

    std::mutex lock;
    std::condition_variable changed;   // the publisher: new rectangles, stop
    std::condition_variable answered;  // whole pictures, the state, new updates
    bool stopping = false;
    std::array<Frame, kPictures> frames;
    // The pictures as the viewers have them after the last update (written by
    // the publisher only, under the lock).
    std::array<Frame, kPictures> sent;
    bool wholeAsked = false;
    std::vector<std::pair<int32_t, int32_t>> clicks;
    std::optional<std::pair<int32_t, int32_t>> pointAt;
    std::string statusText;
    uint64_t stateAsked = 0;
    uint64_t stateDone = 0;
    std::string stateText;
    std::deque<Update> updates;
    uint64_t lastSeq = 0;
    // Both whole pictures as one update, made for the viewers that join at
    // lastSeq; empty when stale.
    std::string wholeText;
    uint64_t wholeSeq = 0;
};

}  // namespace overseer
