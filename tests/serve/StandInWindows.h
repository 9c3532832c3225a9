#pragma once

// Stand-in windows for the live view's tests: a loop on a thread of its own
// that runs the feed's work when woken and, every 20 ms, paints a new stripe
// into the map; it notes the longest time between two ticks.

#include <png.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "serve/AtlasDesk.h"
#include "serve/LiveFeed.h"
#include "serve/LiveHostInterface.h"

namespace overseer::testing {

using namespace std::chrono_literals;

constexpr int kMapW = 1024;
constexpr int kMapH = 528;
constexpr int kMonW = 120;
constexpr int kMonH = 90;

// The windows' side, ticking every 20 ms.
class StandInWindows : public LiveHostInterface {
public:
    StandInWindows() : map(kMapW * kMapH, 0x102030), monitor(kMonW * kMonH, 0x405060) {
        // Started in the body, not in the initialiser list: loop is declared before wakeUp, woken
        // and stopping, which run() uses at once.
        loop = std::thread([this] { run(); });
    }
    ~StandInWindows() {
        {
            // Set under the mutex, so the loop cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard<std::mutex> g(lock);
            stopping = true;
        }
        wakeUp.notify_all();
        loop.join();
    }

    LiveFeed feed{[this] {
        {
            // Wakes that arrive before the loop looks merge into one onWake. The caller must not
            // hold the mutex, which is not recursive.
            std::lock_guard<std::mutex> g(lock);
            woken = true;
        }
        wakeUp.notify_all();
    }};

    void point(int32_t x, int32_t y) override {
        std::lock_guard<std::mutex> g(lock);
        points.emplace_back(x, y);
    }
    void click(int32_t x, int32_t y) override {
        std::lock_guard<std::mutex> g(lock);
        clicks.emplace_back(x, y);
    }
    std::string stateAccount() override { return "{\"ticks\":" + std::to_string(ticks.load()) + "}"; }
    // Reads map without the mutex, just as run() writes it, so it must not overlap a tick; a call
    // on the loop thread from inside onWake cannot.
    void showWholePictures() override {
        feed.observer(LiveFeed::kMap).painted(map.data(), kMapW, kMapH, 0, 0, kMapW, kMapH);
        feed.observer(LiveFeed::kMonitor).painted(monitor.data(), kMonW, kMonH, 0, 0, kMonW, kMonH);
    }

    // The atlas the server's questions reach, when a test gives one (before
    // its first request), and the kind of place the windows show.
    std::unique_ptr<AtlasDesk> desk;
    int shownKind = -1;
    // A test may hold the feed's work back (the windows busy elsewhere), or
    // make each question of the atlas take this long.
    std::atomic<bool> feedHeld{false};
    std::atomic<int> atlasDelayMs{0};
    AtlasAnswer atlas(const AtlasAsk& ask) override {
        if (atlasDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(atlasDelayMs.load()));
        if (!desk) return LiveHostInterface::atlas(ask);
        return desk->answer(ask, shownKind, [this](int32_t x, int32_t y) { click(x, y); });
    }

    std::atomic<int> ticks{0};
    // Whether the stripes are noise (about 64 KiB a tick to send) or one
    // colour (a few bytes).
    std::atomic<bool> noisy{true};
    std::atomic<long long> longestGapMs{0};
    std::vector<uint32_t> map;
    std::vector<uint32_t> monitor;
    // Guards clicks, points, woken and stopping, but not the pixels.
    std::mutex lock;
    std::vector<std::pair<int32_t, int32_t>> clicks;
    std::vector<std::pair<int32_t, int32_t>> points;

private:
    void run() {
        auto last = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> l(lock);
        while (!stopping) {
            wakeUp.wait_for(l, 20ms, [this] { return stopping || woken; });
            const bool wake = !feedHeld && std::exchange(woken, false);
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

inline std::vector<uint32_t> decodePng(const std::string& bytes, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    width = height = 0;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    // Reading the header fills in the file's own format, so RGB has to be set after it and before
    // PNG_IMAGE_SIZE. On failure the result is empty and both sizes stay 0.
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

// The bytes a piece's "png" field stands for.
inline std::string fromBase64(const std::string& text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        // Skips padding and line breaks. "TQ==" gives 19 and 16, so 12 bits: the top 8 are 77,
        // 'M', and the 4 left over are never written.
        if (v < 0) continue;
        bits = bits << 6 | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The two pictures as a viewer builds them from the events it read (each a
// JSON array of pieces: picture, its size, where, the PNG).
struct ViewedPictures {
    std::array<std::vector<uint32_t>, LiveFeed::kPictures> pixels;
    std::array<int, LiveFeed::kPictures> width{};
    std::array<int, LiveFeed::kPictures> height{};
    int pieces = 0;

    // False when an event or a piece cannot be read.
    bool apply(const std::string& events) {
        std::size_t at = 0;
        while ((at = events.find("data: ", at)) != std::string::npos) {
            // Without a closing newline this is npos: the rest of the text is parsed as the last
            // event, and the next search ends the loop.
            const std::size_t end = events.find('\n', at);
            const nlohmann::json list = nlohmann::json::parse(events.substr(at + 6, end - at - 6), nullptr, false);
            at = end;
            if (!list.is_array()) return false;
            for (const nlohmann::json& piece : list) {
                const int p = piece.at("p").get<int>();
                const int w = piece.at("W").get<int>();
                const int h = piece.at("H").get<int>();
                // The first piece or a new size clears the picture to 0xFFFFFFFF, which no decoded
                // pixel can equal since their top byte is 0; places never painted stay
                // recognisable.
                if (w != width[p] || h != height[p]) {
                    width[p] = w;
                    height[p] = h;
                    pixels[p].assign(static_cast<std::size_t>(w) * h, 0xFFFFFFFF);
                }
                int pw = 0;
                int ph = 0;
                const std::vector<uint32_t> got = decodePng(fromBase64(piece.at("png").get<std::string>()), pw, ph);
                const int x = piece.at("x").get<int>();
                const int y = piece.at("y").get<int>();
                // Pieces copied before a refusal stay in the picture and in the count.
                if (got.empty() || x < 0 || y < 0 || x + pw > w || y + ph > h) return false;
                for (int row = 0; row < ph; ++row)
                    std::copy_n(got.begin() + row * pw, pw, pixels[p].begin() + (y + row) * w + x);
                ++pieces;
            }
        }
        return true;
    }
};

// This process's resident memory in KiB.
inline long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    // statm counts in pages: with 4096-byte pages, 500 of them are 2000 KiB. If it cannot be read,
    // the result is 0.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace overseer::testing
