/*
 * Carries painted pictures to the viewers as Server-Sent Events and brings their clicks and
 * questions back. painted() copies rectangles into `frames`; the loop in publish() takes them,
 * compares them with `sent`, the picture the viewers already have, and queues numbered updates
 * that nextFor() hands out. The other way, requests are stored under `lock`, wakeLoop() is called,
 * and onWake() serves them through the host. Rising ticket numbers match a question to its answer.
 * Slow work such as encoding and host calls is done with the lock released.
 */
#include "serve/LiveFeed.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "draw/PngWriter.h"

namespace overseer {

namespace {

// Three bytes become four digits, and a remainder of one or two bytes is padded with '=': "M" (77)
// gives digits 19 and 16, so "TQ==", and "Ma" gives "TWE=".
std::string base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Each byte passes through uint8_t because char may be signed, and 0xFF would then spread
        // into the bits of its neighbours.
        const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// One Server-Sent Event carrying a JSON array of pieces.
std::string event(uint64_t seq, const std::string& pieces) {
    // The blank line ends the event. The pieces must hold no line break, as that would cut the
    // data field short; pieces() writes none.
    return "id: " + std::to_string(seq) + "\ndata: [" + pieces + "]\n\n";
}

// The time a paint takes to hand over all rectangles of one repaint: the
// publisher waits this long after the first before it takes them.
constexpr auto kGather = std::chrono::milliseconds(3);

}  // namespace

// The observers keep a plain pointer to this object, so the feed must stay at one address while
// they are in use.
LiveFeed::LiveFeed(std::function<void()> wake) : wakeLoop(std::move(wake)) {
    for (int p = 0; p < kPictures; ++p) {
        observers[p].feed = this;
        observers[p].picture = static_cast<Picture>(p);
    }
}

// `pixels` is the whole picture with rows of `width` pixels, even when only a part was painted.
// The size is stored with no viewer too, because postClick() and postPoint() check against it.
void LiveFeed::painted(Picture picture, const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                       int32_t w, int32_t h) {
    widths[picture].store(width, std::memory_order_relaxed);
    heights[picture].store(height, std::memory_order_relaxed);
    // No viewer: nothing to copy.
    if (interest.load(std::memory_order_acquire) == 0 || pixels == nullptr || w <= 0 || h <= 0) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    Frame& f = frames[picture];
    // A whole picture sets the size of the copy; a part is taken only if it lies inside a whole
    // copy of the same size. After a change from 640x480 to 800x600, parts are ignored until a
    // whole repaint comes.
    const bool wholeNow = x == 0 && y == 0 && w == width && h == height;
    if (wholeNow) {
        if (f.width != width || f.height != height) {
            f.width = width;
            f.height = height;
            f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            // Waiting rectangles belong to the old size and could reach past the new buffer; the
            // whole picture added below covers their area anyway.
            f.dirty.clear();
        }
    } else if (!f.whole || f.width != width || f.height != height || x < 0 || y < 0 || x + w > width ||
               y + h > height) {
        // Only a whole picture starts a copy; the windows were asked for one.
        return;
    }
    copyRect(f.pixels.data(), pixels, width, {x, y, w, h});
    f.dirty.push_back({x, y, w, h});
    changed.notify_one();
    // Notice is given here only when the copy first becomes whole; later changes are announced by
    // the publisher once they are encoded.
    if (wholeNow && !f.whole) {
        f.whole = true;
        notify();
    }
}

// One offset serves both buffers, so they must have the same stride and coordinates. With a stride
// of 100, a rectangle at (5, 2) starts at element 205 in each.
void LiveFeed::copyRect(uint32_t* to, const uint32_t* from, int32_t stride, const Rect& r) {
    for (int32_t row = r.y; row < r.y + r.h; ++row) {
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(stride) + r.x;
        std::memcpy(to + at, from + at, static_cast<std::size_t>(r.w) * sizeof(uint32_t));
    }
}

// Takes all that waits under the lock, then calls the host without it: a host that painted on the
// spot would enter painted(), which locks the same mutex and would never get it.
void LiveFeed::onWake(LiveHostInterface& host) {
    std::unique_lock<std::mutex> l(lock);
    std::vector<std::pair<int32_t, int32_t>> clicksNow;
    clicksNow.swap(clicks);
    const std::optional<std::pair<int32_t, int32_t>> pointNow = std::exchange(pointAt, std::nullopt);
    const bool wholeNow = std::exchange(wholeAsked, false);
    // Noted before the account is made. A request that arrives meanwhile gets a higher number and
    // stays open for the next wake, so it is not answered with a state older than itself.
    const uint64_t asked = stateAsked;
    const bool stateNow = asked > stateDone;
    std::deque<std::pair<uint64_t, AtlasAsk>> atlasNow;
    atlasNow.swap(atlasAsks);
    l.unlock();
    for (const auto& [x, y] : clicksNow) {
        host.click(x, y);
    }
    if (pointNow) {
        host.point(pointNow->first, pointNow->second);
    }
    if (wholeNow) {
        host.showWholePictures();
    }
    if (!atlasNow.empty()) {
        std::vector<std::pair<uint64_t, AtlasAnswer>> answers;
        for (const auto& [ticket, ask] : atlasNow) answers.emplace_back(ticket, host.atlas(ask));
        l.lock();
        // An answer whose asker has gone is fetched by nobody, so the number kept is limited and
        // the oldest are dropped first.
        for (auto& a : answers) atlasAnswers.push_back(std::move(a));
        while (atlasAnswers.size() > kKeptAtlasAnswers) atlasAnswers.pop_front();
        notify();
        l.unlock();
    }
    // Made last, after the clicks and atlas questions taken in the same wake have been passed to
    // the host.
    if (stateNow) {
        std::string text = host.stateAccount();
        l.lock();
        stateText = std::move(text);
        stateDone = asked;
        notify();
    }
}

// Queues a question for onWake() and returns the ticket with which atlasFor() finds the answer.
// Nullopt means the queue is full; no ticket is used up then.
std::optional<uint64_t> LiveFeed::askAtlas(AtlasAsk ask) {
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (atlasAsks.size() >= kMaxAtlasAsks) return std::nullopt;
        ticket = ++atlasAsked;
        atlasAsks.emplace_back(ticket, std::move(ask));
    }
    wakeLoop();
    return ticket;
}

// Hands an answer out once and removes it. Nullopt does not tell a question that still waits from
// one whose answer was already fetched or dropped.
std::optional<AtlasAnswer> LiveFeed::atlasFor(uint64_t ticket) {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = atlasAnswers.begin(); it != atlasAnswers.end(); ++it) {
        if (it->first == ticket) {
            AtlasAnswer answer = std::move(it->second);
            atlasAnswers.erase(it);
            return answer;
        }
    }
    return std::nullopt;
}

// True means the question was still queued and will not be put to the host. False means onWake()
// has taken it or the ticket is unknown, so a marker edit may already be done or about to be.
bool LiveFeed::withdrawAtlas(uint64_t ticket) {
    std::lock_guard<std::mutex> guard(lock);
    const auto waiting =
        std::find_if(atlasAsks.begin(), atlasAsks.end(), [ticket](const auto& a) { return a.first == ticket; });
    if (waiting == atlasAsks.end()) return false;
    atlasAsks.erase(waiting);
    return true;
}

bool LiveFeed::allWhole() const {
    return std::all_of(frames.begin(), frames.end(), [](const Frame& f) { return f.whole; });
}

// Until the publisher clears the flags in `sent`, they describe what departed viewers had;
// forgetSent overrules them in the meantime.
bool LiveFeed::sentWhole() const {
    return !forgetSent && std::all_of(sent.begin(), sent.end(), [](const Frame& f) { return f.whole; });
}

// Part of the wait condition in publish(), called with the lock held. A PNG counts as due only
// when its frame is whole; encodeAsked() skips it otherwise, and the loop would spin without ever
// sleeping.
bool LiveFeed::encodingDue() const {
    for (int p = 0; p < kPictures; ++p) {
        if (pngAsked[p] > pngDone[p] && frames[p].whole) {
            return true;
        }
    }
    return wholeWanted && sentWhole();
}

// Called with the lock held throughout this code, so the notice must not call a method of the feed
// that locks.
void LiveFeed::notify() {
    if (notice) {
        notice();
    }
}

// Because notices run under the same lock, the former one is neither running nor called again once
// this returns.
void LiveFeed::setNotice(std::function<void()> given) {
    std::lock_guard<std::mutex> guard(lock);
    notice = std::move(given);
}

void LiveFeed::addInterest() {
    std::lock_guard<std::mutex> guard(lock);
    // Raised before the windows are woken: painted() throws everything away while the count is 0,
    // and the whole pictures asked for below would be lost. `wholeAsked` spares a second wake
    // while one is pending.
    interest.fetch_add(1, std::memory_order_acq_rel);
    if (!allWhole() && !wholeAsked) {
        wholeAsked = true;
        wakeLoop();
    }
}

void LiveFeed::dropInterest() {
    std::lock_guard<std::mutex> guard(lock);
    // fetch_sub returns the count before the subtraction, so 1 means that the last viewer has just
    // left.
    if (interest.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Nobody watches: the copies go stale from now on.
        for (Frame& f : frames) {
            f.whole = false;
            f.dirty.clear();
        }
        // The viewers' picture is rebuilt from the next whole pictures (the
        // publisher forgets it: it reads it outside the lock).
        forgetSent = true;
        wholeText.reset();
        wholeWanted = false;
    }
}

// Tickets are a running count per picture, not queue entries. If 4 and 5 are issued before an
// encoding starts, it sets pngDone to 5 and serves both.
uint64_t LiveFeed::askPng(Picture picture) {
    std::lock_guard<std::mutex> guard(lock);
    const uint64_t ticket = ++pngAsked[picture];
    changed.notify_one();
    return ticket;
}

// The text may come from a later encoding than the ticket's own. An empty string, unlike nullopt,
// means the encoding ran and failed.
std::optional<std::string> LiveFeed::pngFor(Picture picture, uint64_t ticket) {
    std::lock_guard<std::mutex> guard(lock);
    if (pngDone[picture] < ticket) {
        return std::nullopt;
    }
    return pngText[picture];
}

// The point is checked against the size last painted, which is atomic and needs no lock. Clicks
// are kept in order up to a limit, since each of them counts.
LiveFeed::Click LiveFeed::postClick(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= widths[kMap].load() || y >= heights[kMap].load()) {
        return Click::kOutside;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        if (clicks.size() >= kMaxClicks) {
            return Click::kBusy;
        }
        clicks.emplace_back(x, y);
    }
    wakeLoop();
    return Click::kTaken;
}

// Only the latest position counts: one that onWake() has not taken yet is overwritten, so there is
// no queue and no busy answer.
bool LiveFeed::postPoint(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= widths[kMap].load() || y >= heights[kMap].load()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        pointAt = std::make_pair(x, y);
    }
    wakeLoop();
    return true;
}

void LiveFeed::setStatus(std::string text) {
    std::lock_guard<std::mutex> guard(lock);
    statusText = std::move(text);
}

std::string LiveFeed::status() {
    // Reading the status also records that somebody has asked for it.
    statusRead.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(lock);
    return statusText;
}

// State requests are counted, not queued: one account made in onWake() serves all tickets issued
// before it took the count.
uint64_t LiveFeed::askState() {
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        ticket = ++stateAsked;
    }
    wakeLoop();
    return ticket;
}

std::optional<std::string> LiveFeed::stateFor(uint64_t ticket) {
    std::lock_guard<std::mutex> guard(lock);
    if (stateDone < ticket) {
        return std::nullopt;
    }
    return stateText;
}

bool LiveFeed::stopped() {
    std::lock_guard<std::mutex> guard(lock);
    return stopping;
}

// The pieces are joined by commas but not bracketed, so callers can join the texts of several
// pictures before event() adds the brackets. A rectangle that fails to encode is left out, and the
// text may then be empty.
std::string LiveFeed::pieces(Picture picture, const Frame& frame, const std::vector<Rect>& rects) {
    std::string text;
    for (const Rect& r : rects) {
        const std::string png = encodePng(frame.pixels.data(), frame.width, r.x, r.y, r.w, r.h);
        if (png.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ',';
        }
        text += "{\"p\":" + std::to_string(picture) + ",\"W\":" + std::to_string(frame.width) +
                ",\"H\":" + std::to_string(frame.height) + ",\"x\":" + std::to_string(r.x) +
                ",\"y\":" + std::to_string(r.y) + ",\"png\":\"" + base64(png) + "\"}";
    }
    return text;
}

// The publisher's loop, which runs until stop(). It holds the lock except while it waits and where
// the two helpers release it, and both return with it held.
void LiveFeed::publish() {
    // The publisher's own copies of what changed, reused from batch to batch.
    std::array<Frame, kPictures> taken;
    std::array<std::vector<Rect>, kPictures> rects;
    std::unique_lock<std::mutex> l(lock);
    const auto anyDirty = [this] {
        return std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return !f.dirty.empty(); });
    };
    while (!stopping) {
        // The condition tests the state and not the signal, so a notify_one sent while this thread
        // was encoding is not lost.
        changed.wait(l, [&] { return stopping || anyDirty() || encodingDue(); });
        if (stopping) {
            break;
        }
        if (anyDirty()) {
            publishChanges(l, taken, rects);
        }
        encodeAsked(l);
    }
}

// Must be entered with `l` locked and returns with it locked on each path. Painting threads can go
// on while tiles are compared and encoded, as only the copying at either end needs the lock.
void LiveFeed::publishChanges(std::unique_lock<std::mutex>& l, std::array<Frame, kPictures>& taken,
                              std::array<std::vector<Rect>, kPictures>& rects) {
    // The rest of the same repaint comes within moments.
    l.unlock();
    std::this_thread::sleep_for(kGather);
    l.lock();
    // The last viewer went since the last batch: what it had is forgotten,
    // and the rectangles taken now (all painted since) start anew.
    if (forgetSent) {
        for (Frame& f : sent) {
            f.whole = false;
        }
        forgetSent = false;
    }
    bool any = false;
    for (int p = 0; p < kPictures; ++p) {
        Frame& f = frames[p];
        rects[p].clear();
        if (f.dirty.empty() || !f.whole) {
            f.dirty.clear();
            continue;
        }
        std::vector<Rect>& list = rects[p];
        // The swap empties the frame's list and gives it the cleared one of the last batch, whose
        // storage is used again.
        list.swap(f.dirty);
        Frame& t = taken[p];
        // The zeros do not show: painted() clears the list on a change of size and begins it with
        // the whole picture, so the copying below covers every pixel.
        if (t.width != f.width || t.height != f.height) {
            t.width = f.width;
            t.height = f.height;
            t.pixels.assign(f.pixels.size(), 0);
        }
        for (const Rect& r : list) {
            copyRect(t.pixels.data(), f.pixels.data(), f.width, r);
        }
        any = true;
    }
    // The last viewer may have left during the pause; dropInterest() then cleared the lists and
    // nothing is left to send.
    if (!any) {
        return;
    }
    // Outside the lock: what really changed since the last update (the
    // viewers' picture), tile by tile, encoded once for every viewer.
    l.unlock();
    std::string text;
    std::array<std::vector<Rect>, kPictures> pieceRects;
    for (int p = 0; p < kPictures; ++p) {
        if (rects[p].empty()) {
            continue;
        }
        pieceRects[p] = changedTiles(taken[p], sent[p], rects[p]);
        if (pieceRects[p].empty()) {
            continue;
        }
        const std::string part = pieces(static_cast<Picture>(p), taken[p], pieceRects[p]);
        if (!part.empty()) {
            text += (text.empty() ? "" : ",") + part;
        }
    }
    l.lock();
    // The viewers' picture as it is after this update.
    for (int p = 0; p < kPictures; ++p) {
        Frame& v = sent[p];
        const Frame& t = taken[p];
        if (pieceRects[p].empty()) {
            continue;
        }
        if (v.width != t.width || v.height != t.height) {
            v.width = t.width;
            v.height = t.height;
            v.pixels.assign(t.pixels.size(), 0);
        }
        for (const Rect& r : pieceRects[p]) {
            copyRect(v.pixels.data(), t.pixels.data(), t.width, r);
        }
        // One piece that covers the full picture makes the viewers' copy whole, and it stays so
        // until it is forgotten.
        v.whole =
            v.whole || (pieceRects[p].size() == 1 && pieceRects[p][0].w == t.width && pieceRects[p][0].h == t.height);
    }
    // A repaint that changed no pixel ends here without using up a sequence number.
    if (text.empty()) {
        return;
    }
    ++lastSeq;
    // The text is shared by all viewers, and one dropped from the queue below lives on while a
    // viewer still holds it.
    updates.push_back({lastSeq, std::make_shared<const std::string>(event(lastSeq, text))});
    while (updates.size() > kKeptUpdates) {
        updates.pop_front();
    }
    notify();
}

void LiveFeed::encodeAsked(std::unique_lock<std::mutex>& l) {
    // The pictures asked for as PNG, each encoded once for every request
    // that waits for it.
    for (int p = 0; p < kPictures && !stopping; ++p) {
        if (pngAsked[p] <= pngDone[p] || !frames[p].whole) {
            continue;
        }
        // Read before the lock is released: tickets issued during the encoding stay above this
        // number and are served by a later one.
        const uint64_t asked = pngAsked[p];
        // The frame is copied because painted() may write to it while the encoder runs without the
        // lock.
        Frame copy;
        copy.width = frames[p].width;
        copy.height = frames[p].height;
        copy.pixels = frames[p].pixels;
        l.unlock();
        std::string png = encodePng(copy.pixels.data(), copy.width, 0, 0, copy.width, copy.height);
        l.lock();
        pngText[p] = std::move(png);
        pngDone[p] = asked;
        notify();
    }
    // Both whole pictures as the viewers have them, made once for all
    // viewers that join or fell behind (only this thread writes `sent`).
    if (wholeWanted && sentWhole() && !stopping) {
        // Ties the pictures to the last update they contain. Both `sent` and lastSeq are changed
        // by this thread, so they still match while the lock is released.
        const uint64_t at = lastSeq;
        l.unlock();
        std::string text;
        for (int p = 0; p < kPictures; ++p) {
            const std::string part = pieces(static_cast<Picture>(p), sent[p], {{0, 0, sent[p].width, sent[p].height}});
            text += (text.empty() || part.empty() ? "" : ",") + part;
        }
        l.lock();
        wholeWanted = false;
        // The last viewer may have left meanwhile, and dropInterest() has then discarded
        // wholeText; a stale one must not be put back. The next viewer asks again through
        // nextFor().
        if (!forgetSent) {
            wholeText = std::make_shared<const std::string>(event(at, text));
            wholeSeq = at;
        }
        notify();
    }
}

// Narrows the painted rectangles to the tiles whose pixels differ from what viewers have. The
// result is empty when a repaint drew the same picture again.
std::vector<LiveFeed::Rect> LiveFeed::changedTiles(const Frame& now, const Frame& shown,
                                                   const std::vector<Rect>& dirty) {
    // Viewers without a whole picture yet get the whole picture at once.
    if (!shown.whole || shown.width != now.width || shown.height != now.height) {
        for (const Rect& r : dirty) {
            if (r.x == 0 && r.y == 0 && r.w == now.width && r.h == now.height) {
                return {r};
            }
        }
        return {};
    }
    // The tiles the dirty rectangles touch, compared row by row; changed
    // tiles next to each other in a tile row go as one piece.
    const int32_t columns = (now.width + kTileWidth - 1) / kTileWidth;
    const int32_t tileRows = (now.height + kTileHeight - 1) / kTileHeight;
    std::vector<uint8_t> touched(static_cast<std::size_t>(columns) * static_cast<std::size_t>(tileRows), 0);
    for (const Rect& r : dirty) {
        // The last tile is found from the last pixel inside, hence the -1: with tiles 64 high, y 0
        // and h 64 touch tile row 0 alone.
        for (int32_t ty = r.y / kTileHeight; ty <= (r.y + r.h - 1) / kTileHeight && ty < tileRows; ++ty) {
            for (int32_t tx = r.x / kTileWidth; tx <= (r.x + r.w - 1) / kTileWidth && tx < columns; ++tx) {
                touched[static_cast<std::size_t>(ty) * columns + tx] = 1;
            }
        }
    }
    std::vector<Rect> out;
    for (int32_t ty = 0; ty < tileRows; ++ty) {
        const int32_t y = ty * kTileHeight;
        const int32_t h = std::min(kTileHeight, now.height - y);
        int32_t runStart = -1;
        // Goes one column past the end, where nothing differs, so that a run reaching the right
        // edge is closed too.
        for (int32_t tx = 0; tx <= columns; ++tx) {
            bool differs = false;
            if (tx < columns && touched[static_cast<std::size_t>(ty) * columns + tx]) {
                const int32_t x = tx * kTileWidth;
                const int32_t w = std::min(kTileWidth, now.width - x);
                for (int32_t row = y; row < y + h && !differs; ++row) {
                    const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(now.width) + x;
                    differs = std::memcmp(now.pixels.data() + at,
                                          shown.pixels.data() + at,
                                          static_cast<std::size_t>(w) * sizeof(uint32_t)) != 0;
                }
            }
            if (differs && runStart < 0) {
                runStart = tx;
            } else if (!differs && runStart >= 0) {
                const int32_t x = runStart * kTileWidth;
                // The right end is cut to the picture. With tiles 64 wide and a width of 130, a
                // run over tiles 1 and 2 closes at tx 3 with x 64 and width 130 - 64 = 66.
                out.push_back({x, y, std::min(tx * kTileWidth, now.width) - x, h});
                runStart = -1;
            }
        }
    }
    // Many pieces cost more than their union.
    if (out.size() > kMaxRects) {
        Rect all = out.front();
        for (const Rect& r : out) {
            // Both far edges are worked out before the corner moves. Joining x 10, w 20 with x 0,
            // w 5 gives right 30, then x 0 and w 30.
            const int32_t right = std::max(all.x + all.w, r.x + r.w);
            const int32_t bottom = std::max(all.y + all.h, r.y + r.h);
            all.x = std::min(all.x, r.x);
            all.y = std::min(all.y, r.y);
            all.w = right - all.x;
            all.h = bottom - all.y;
        }
        out.assign(1, all);
    }
    return out;
}

// Returns the texts a viewer has to be sent next and moves `seen` up to them. An empty result
// means nothing new, a stop, or whole pictures still in the making; in the last two cases `seen`
// stays as it was, so a later call tries again.
std::vector<LiveFeed::Text> LiveFeed::nextFor(uint64_t& seen) {
    std::lock_guard<std::mutex> guard(lock);
    if (stopping) {
        return {};
    }
    // Looked at anew each time: a viewer that waited while more than the
    // kept updates went by has fallen behind as surely as a new one.
    const bool fellBehind = seen == kSeenNone || (!updates.empty() && seen + 1 < updates.front().seq);
    if (!fellBehind) {
        std::vector<Text> texts;
        for (const Update& u : updates) {
            if (u.seq > seen) {
                texts.push_back(u.text);
            }
        }
        seen = lastSeq;
        return texts;
    }
    // Both whole pictures, when the ones made are not older than the updates
    // kept (the viewer then takes the updates after them).
    if (wholeText && !forgetSent && (updates.empty() || wholeSeq + 1 >= updates.front().seq)) {
        // Pictures made at 9 still join a queue that begins at 10; those made at 8 would leave a
        // gap and are made anew.
        seen = wholeSeq;
        return {wholeText};
    }
    // One request serves all viewers that wait, and the publisher clears the flag when the
    // pictures are made.
    if (!wholeWanted) {
        wholeWanted = true;
        changed.notify_one();
    }
    return {};
}

// Ends the loop in publish() and makes nextFor() return nothing. It does not wait for the
// publisher, which may still be encoding when this returns.
void LiveFeed::stop() {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
    changed.notify_all();
    notify();
}

}  // namespace overseer
