#include "serve/LiveFeed.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "serve/PngEncoder.h"

namespace overseer {

namespace {

std::string base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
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
    return "id: " + std::to_string(seq) + "\ndata: [" + pieces + "]\n\n";
}

// The time a paint takes to hand over all rectangles of one repaint: the
// publisher waits this long after the first before it takes them.
constexpr auto kGather = std::chrono::milliseconds(3);

} // namespace

LiveFeed::LiveFeed(std::function<void()> wake) : wakeLoop(std::move(wake)) {
    for (int p = 0; p < kPictures; ++p) {
        observers[p].feed = this;
        observers[p].picture = static_cast<Picture>(p);
    }
}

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
    const bool wholeNow = x == 0 && y == 0 && w == width && h == height;
    if (wholeNow) {
        if (f.width != width || f.height != height) {
            f.width = width;
            f.height = height;
            f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            f.dirty.clear();
        }
    } else if (!f.whole || f.width != width || f.height != height || x < 0 || y < 0 || x + w > width ||
               y + h > height) {
        // Only a whole picture starts a copy; the windows were asked for one.
        return;
    }
    for (int32_t row = y; row < y + h; ++row) {
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + x;
        std::memcpy(f.pixels.data() + at, pixels + at, static_cast<std::size_t>(w) * sizeof(uint32_t));
    }
    f.dirty.push_back({x, y, w, h});
    changed.notify_one();
    if (wholeNow && !f.whole) {
        f.whole = true;
        answered.notify_all();
    }
}

void LiveFeed::onWake(LiveHostInterface& host) {
    std::unique_lock<std::mutex> l(lock);
    std::vector<std::pair<int32_t, int32_t>> clicksNow;
    clicksNow.swap(clicks);
    const bool wholeNow = std::exchange(wholeAsked, false);
    const uint64_t asked = stateAsked;
    const bool stateNow = asked > stateDone;
    l.unlock();
    for (const auto& [x, y] : clicksNow) {
        host.click(x, y);
    }
    if (wholeNow) {
        host.showWholePictures();
    }
    if (stateNow) {
        std::string text = host.stateAccount();
        l.lock();
        stateText = std::move(text);
        stateDone = asked;
        answered.notify_all();
    }
}

bool LiveFeed::allWhole() const {
    return std::all_of(frames.begin(), frames.end(), [](const Frame& f) { return f.whole; });
}

void LiveFeed::addInterest() {
    std::lock_guard<std::mutex> guard(lock);
    interest.fetch_add(1, std::memory_order_acq_rel);
    if (!allWhole() && !wholeAsked) {
        wholeAsked = true;
        wakeLoop();
    }
}

void LiveFeed::dropInterest() {
    std::lock_guard<std::mutex> guard(lock);
    if (interest.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Nobody watches: the copies go stale from now on.
        for (Frame& f : frames) {
            f.whole = false;
            f.dirty.clear();
        }
        wholeText.clear();
    }
}

bool LiveFeed::waitWhole(Clock::time_point deadline) {
    std::unique_lock<std::mutex> l(lock);
    return answered.wait_until(l, deadline, [this] { return stopping || allWhole(); }) && !stopping;
}

std::string LiveFeed::png(Picture picture) {
    Frame copy;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!frames[picture].whole) {
            return {};
        }
        copy.width = frames[picture].width;
        copy.height = frames[picture].height;
        copy.pixels = frames[picture].pixels;
    }
    return encodePng(copy.pixels.data(), copy.width, 0, 0, copy.width, copy.height);
}

bool LiveFeed::postClick(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= widths[kMap].load() || y >= heights[kMap].load()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        clicks.emplace_back(x, y);
    }
    wakeLoop();
    return true;
}

std::optional<std::string> LiveFeed::state(Clock::time_point deadline) {
    std::unique_lock<std::mutex> l(lock);
    const uint64_t ticket = ++stateAsked;
    wakeLoop();
    if (!answered.wait_until(l, deadline, [&] { return stopping || stateDone >= ticket; }) || stopping) {
        return std::nullopt;
    }
    return stateText;
}

std::pair<int32_t, int32_t> LiveFeed::size(Picture picture) { return {widths[picture].load(), heights[picture].load()}; }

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

void LiveFeed::publish() {
    // The publisher's own copies of what changed, reused from batch to batch.
    std::array<Frame, kPictures> taken;
    std::array<std::vector<Rect>, kPictures> rects;
    std::unique_lock<std::mutex> l(lock);
    while (!stopping) {
        changed.wait(l, [this] {
            return stopping ||
                   std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return !f.dirty.empty(); });
        });
        if (stopping) {
            break;
        }
        // The rest of the same repaint comes within moments.
        l.unlock();
        std::this_thread::sleep_for(kGather);
        l.lock();
        bool any = false;
        for (int p = 0; p < kPictures; ++p) {
            Frame& f = frames[p];
            rects[p].clear();
            if (f.dirty.empty() || !f.whole) {
                f.dirty.clear();
                continue;
            }
            // Rectangles inside another are dropped; many become their union.
            std::vector<Rect>& list = rects[p];
            for (const Rect& r : f.dirty) {
                const auto inside = [&r](const Rect& o) {
                    return o.x <= r.x && o.y <= r.y && o.x + o.w >= r.x + r.w && o.y + o.h >= r.y + r.h;
                };
                if (std::none_of(list.begin(), list.end(), inside)) {
                    list.push_back(r);
                }
            }
            f.dirty.clear();
            if (list.size() > kMaxRects) {
                Rect all = list.front();
                for (const Rect& r : list) {
                    const int32_t right = std::max(all.x + all.w, r.x + r.w);
                    const int32_t bottom = std::max(all.y + all.h, r.y + r.h);
                    all.x = std::min(all.x, r.x);
                    all.y = std::min(all.y, r.y);
                    all.w = right - all.x;
                    all.h = bottom - all.y;
                }
                list.assign(1, all);
            }
            Frame& t = taken[p];
            if (t.width != f.width || t.height != f.height) {
                t.width = f.width;
                t.height = f.height;
                t.pixels.assign(f.pixels.size(), 0);
            }
            for (const Rect& r : list) {
                for (int32_t row = r.y; row < r.y + r.h; ++row) {
                    const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(f.width) + r.x;
                    std::memcpy(t.pixels.data() + at, f.pixels.data() + at,
                                static_cast<std::size_t>(r.w) * sizeof(uint32_t));
                }
            }
            any = true;
        }
        if (!any) {
            continue;
        }
        // Encoded once, outside the lock, for every viewer.
        l.unlock();
        std::string text;
        for (int p = 0; p < kPictures; ++p) {
            if (rects[p].empty()) {
                continue;
            }
            const std::string part = pieces(static_cast<Picture>(p), taken[p], rects[p]);
            if (!part.empty()) {
                text += (text.empty() ? "" : ",") + part;
            }
        }
        l.lock();
        if (text.empty()) {
            continue;
        }
        ++lastSeq;
        updates.push_back({lastSeq, event(lastSeq, text)});
        while (updates.size() > kKeptUpdates) {
            updates.pop_front();
        }
        answered.notify_all();
    }
}

std::optional<std::string> LiveFeed::updatesAfter(uint64_t& seen, Clock::time_point deadline) {
    constexpr uint64_t kNone = ~uint64_t{0};
    std::unique_lock<std::mutex> l(lock);
    const bool fellBehind = seen == kNone || (!updates.empty() && seen + 1 < updates.front().seq);
    if (!fellBehind) {
        answered.wait_until(l, deadline, [&] { return stopping || lastSeq > seen; });
        if (stopping) {
            return std::nullopt;
        }
        std::string text;
        for (const Update& u : updates) {
            if (u.seq > seen) {
                text += u.text;
            }
        }
        seen = lastSeq;
        return text;
    }
    // Both whole pictures, made once for all viewers that join at this update.
    if (!answered.wait_until(l, deadline, [this] { return stopping || allWhole(); }) || stopping) {
        return stopping ? std::nullopt : std::optional<std::string>(std::string());
    }
    if (wholeText.empty() || wholeSeq != lastSeq) {
        const uint64_t at = lastSeq;
        std::array<Frame, kPictures> copies;
        for (int p = 0; p < kPictures; ++p) {
            copies[p].width = frames[p].width;
            copies[p].height = frames[p].height;
            copies[p].pixels = frames[p].pixels;
        }
        l.unlock();
        std::string text;
        for (int p = 0; p < kPictures; ++p) {
            const std::string part = pieces(static_cast<Picture>(p), copies[p], {{0, 0, copies[p].width, copies[p].height}});
            text += (text.empty() || part.empty() ? "" : ",") + part;
        }
        l.lock();
        wholeText = event(at, text);
        wholeSeq = at;
    }
    seen = wholeSeq;
    return wholeText;
}

void LiveFeed::stop() {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
    changed.notify_all();
    answered.notify_all();
}

} // namespace overseer
