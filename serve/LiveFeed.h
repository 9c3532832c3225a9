#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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
    // Nothing here waits: what the windows or the publisher have not made yet
    // is asked for, and the notice set below says when to look again.
    //
    // Called, under the feed's lock and so briefly, whenever something asked
    // for may be ready: whole pictures, the state, an update, an encoded
    // picture, the stop. Set it before the publisher starts; clear it (an
    // empty function) before what it calls goes away.
    void setNotice(std::function<void()> notice);
    // While at least one interest is held, paints are copied here; the first
    // one asks the windows for whole pictures.
    void addInterest();
    void dropInterest();
    // Asks the publisher for the current picture as PNG (after addInterest);
    // pngFor gives it once made for this ticket, nullopt before.
    uint64_t askPng(Picture picture);
    std::optional<std::string> pngFor(Picture picture, uint64_t ticket);
    // What a click may come to.
    enum class Click { kTaken, kOutside, kBusy };
    // A click for the windows, at a pixel of the main window: kOutside when
    // it lies outside the picture, kBusy when kMaxClicks wait already.
    Click postClick(int32_t x, int32_t y);
    // Asks the windows for the state's account; stateFor gives it once they
    // answered this ticket, nullopt before.
    uint64_t askState();
    std::optional<std::string> stateFor(uint64_t ticket);
    // Asks the windows a question of the atlas; nullopt when kMaxAtlasAsks
    // wait already. atlasFor gives the answer once for this ticket (it is
    // forgotten then), nullopt before.
    std::optional<uint64_t> askAtlas(AtlasAsk ask);
    std::optional<AtlasAnswer> atlasFor(uint64_t ticket);
    // Takes back a question the windows have not taken yet: true when it was
    // still waiting (it will never be done), false once the windows have it.
    bool withdrawAtlas(uint64_t ticket);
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
    // Whether stop was called.
    bool stopped();

    // The publisher (one server thread): waits for changed rectangles and
    // turns each batch into one update, and encodes the pictures asked for,
    // until stop.
    void publish();
    // A piece of Server-Sent Events text, shared by every viewer that sends it.
    using Text = std::shared_ptr<const std::string>;
    // A viewer's next data: all updates after `seen`, or, when it has seen
    // none or fell behind the updates kept, both whole pictures (asked of the
    // publisher the first time). Empty when nothing is ready yet.
    std::vector<Text> nextFor(uint64_t& seen);
    // What `seen` is before a viewer's first data.
    static constexpr uint64_t kSeenNone = ~uint64_t{0};

    // Ends every wait; the publisher returns.
    void stop();

    // How many questions of the atlas may wait for the windows, and how many
    // answers are kept for requests that may have given up.
    static constexpr std::size_t kMaxAtlasAsks = 8;
    static constexpr std::size_t kKeptAtlasAnswers = 16;
    // How many clicks may wait for the windows.
    static constexpr std::size_t kMaxClicks = 4;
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
    // Copies rectangle r between two pictures of the same width (stride).
    static void copyRect(uint32_t* to, const uint32_t* from, int32_t stride, const Rect& r);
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
        Text text;
    };

    void painted(Picture picture, const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                 int32_t w, int32_t h);
    // The pieces of one picture as update text (a JSON object per piece).
    static std::string pieces(Picture picture, const Frame& frame, const std::vector<Rect>& rects);
    // The pieces of `now` that differ from what the viewers show, within the
    // dirty rectangles; the whole picture when they have none yet.
    static std::vector<Rect> changedTiles(const Frame& now, const Frame& shown, const std::vector<Rect>& dirty);
    bool allWhole() const;
    // Whether the viewers' picture is whole (the publisher's copy of it).
    bool sentWhole() const;
    // Whether the publisher has a picture to encode or whole pictures to make.
    bool encodingDue() const;
    void notify();
    // The publisher's two jobs, called with the lock held (they let go of it
    // while they encode).
    void publishChanges(std::unique_lock<std::mutex>& l, std::array<Frame, kPictures>& taken,
                        std::array<std::vector<Rect>, kPictures>& rects);
    void encodeAsked(std::unique_lock<std::mutex>& l);

    std::function<void()> wakeLoop;
    std::array<Observer, kPictures> observers;
    std::atomic<int> interest{0};
    std::atomic<bool> statusRead{true};
    // Each picture's size as last painted, kept whether anyone watches or not.
    std::array<std::atomic<int32_t>, kPictures> widths{};
    std::array<std::atomic<int32_t>, kPictures> heights{};

    std::mutex lock;
    std::condition_variable changed;  // the publisher: new rectangles, pictures asked for, stop
    bool stopping = false;
    std::array<Frame, kPictures> frames;
    // The pictures as the viewers have them after the last update (written by
    // the publisher only, under the lock; it reads them outside it).
    std::array<Frame, kPictures> sent;
    // Set when the last interest went: the publisher forgets `sent` before
    // its next update (only it writes `sent`).
    bool forgetSent = false;
    std::function<void()> notice;
    // Pictures asked for as PNG and made, per picture.
    std::array<uint64_t, kPictures> pngAsked{};
    std::array<uint64_t, kPictures> pngDone{};
    std::array<std::string, kPictures> pngText;
    bool wholeAsked = false;
    std::vector<std::pair<int32_t, int32_t>> clicks;
    std::optional<std::pair<int32_t, int32_t>> pointAt;
    std::string statusText;
    uint64_t stateAsked = 0;
    uint64_t stateDone = 0;
    std::string stateText;
    uint64_t atlasAsked = 0;
    std::deque<std::pair<uint64_t, AtlasAsk>> atlasAsks;
    std::deque<std::pair<uint64_t, AtlasAnswer>> atlasAnswers;
    std::deque<Update> updates;
    uint64_t lastSeq = 0;
    // Both whole pictures as one update, made for the viewers that join at
    // wholeSeq; empty when stale. wholeWanted asks the publisher for them.
    Text wholeText;
    uint64_t wholeSeq = 0;
    bool wholeWanted = false;
};

}  // namespace overseer
