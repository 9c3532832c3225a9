// The live view's costs: what the windows' thread pays for a paint with and
// without a viewer, encoding the pictures (whole and a changed rectangle),
// the state's account, and a change carried through the server to viewers
// over real sockets on 127.0.0.1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "draw/DrawingContextClipper.h"
#include "game/GameState.h"
#include "scenario/DemoScenarios.h"
#include "scenario/DenseIndoor.h"
#include "serve/LiveFeed.h"
#include "serve/LiveServer.h"
#include "draw/PngWriter.h"
#include "serve/StateAccount.h"
#include "ui/WindowInterface.h"
#include "views/maze/GuiMaze.h"
#include "views/maze/RefreshInterface.h"
#include "views/monitor/GuiMonitor.h"
#include "support/ViewStandIns.h"
#include "views/ViewGeometry.h"

namespace overseer {
namespace {

constexpr int kMapW = view::kMainWidth;
constexpr int kMapH = view::kMainHeight;

using testing::DetectOnly;
using testing::QuietWindow;

// Both views over the demo base (0) or the dense area (1), with a route, and
// the main window's picture.
struct Painted {
    std::vector<std::uint8_t> ram;
    GameState game;
    QuietWindow mainWindow, monitorWindow;
    DetectOnly detect{game};
    std::unique_ptr<GuiMaze> maze;
    GuiMonitor monitor;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kMapW * kMapH, 0);

    explicit Painted(int which) {
        if (chdir(OVERSEER_BIN_DIR) != 0) throw std::runtime_error("no bin directory");
        int gx = 0, gy = 0;
        if (which == 0) {
            const DemoBase base;
            ram = base.build(base.initialState()).build();
            gx = base.farCell().x;
            gy = base.farCell().y;
        } else {
            ram = DenseIndoor::build().build();
            gx = DenseIndoor::kGoalX;
            gy = DenseIndoor::kGoalY;
        }
        maze = std::make_unique<GuiMaze>();
        game.attach(ram.data());
        maze->init(&mainWindow, &game, &detect);
        monitor.init(&monitorWindow, &game, maze.get());
        maze->tick();
        maze->mouseMove(gx * GuiMaze::kCellSize + 8, gy * GuiMaze::kCellSize + 8);
        maze->mouseButton(1);
        maze->tick();
        monitor.tick();
        DrawingContextClipper context(kMapW, kMapH, pixels.data());
        maze->draw(context);
    }
};

Painted& painted(int which) {
    static std::unique_ptr<Painted> built[2];
    if (!built[which]) built[which] = std::make_unique<Painted>(which);
    return *built[which];
}

const char* areaName(int which) { return which == 0 ? "base" : "dense"; }

// What a paint of one rectangle costs the windows' thread beyond the paint:
// range(0) 0 without a viewer, 1 with one; range(1) the rectangle's side
// (16: a cell, 0: the whole window).
void BM_PaintHandOver(benchmark::State& state) {
    const bool watched = state.range(0) != 0;
    const int side = static_cast<int>(state.range(1));
    std::vector<uint32_t> frame(kMapW * kMapH, 0x123456);
    LiveFeed feed([] {});
    if (watched) {
        feed.addInterest();
        feed.observer(LiveFeed::kMap).painted(frame.data(), kMapW, kMapH, 0, 0, kMapW, kMapH);
    }
    const int w = side == 0 ? kMapW : side;
    const int h = side == 0 ? kMapH : side;
    for (auto _ : state) {
        feed.observer(LiveFeed::kMap).painted(frame.data(), kMapW, kMapH, 0, 0, w, h);
    }
    state.SetLabel(std::string(watched ? "one viewer, " : "no viewer, ") + (side == 0 ? "whole window" : "a cell"));
}
BENCHMARK(BM_PaintHandOver)->Args({0, 16})->Args({1, 16})->Args({1, 0});

// Encoding (on the server's publisher thread): range(0) the area, range(1)
// the rectangle (0 the whole map window, 16 a cell, 1 the control strip).
void BM_Encode(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const Painted& p = painted(which);
    int x = 0, y = 0, w = kMapW, h = kMapH;
    const char* what = "whole window";
    if (state.range(1) == 16) {
        x = 320, y = 160, w = 16, h = 16, what = "a cell";
    } else if (state.range(1) == 1) {
        y = 512, h = 16, what = "control strip";
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = encodePng(p.pixels.data(), kMapW, x, y, w, h);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
    state.SetLabel(std::string(areaName(which)) + ", " + what);
}
BENCHMARK(BM_Encode)->Args({0, 0})->Args({1, 0})->Args({0, 16})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// /state.json on the windows' thread: the JSON account, written out.
void BM_StateAccount(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    Painted& p = painted(which);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = accountText(stateAccount(p.game, *p.maze, p.monitor));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
    state.SetLabel(areaName(which));
}
BENCHMARK(BM_StateAccount)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A change of one cell from the windows' paint to every viewer's socket:
// range(0) viewers on the push stream over 127.0.0.1. The time of one
// change until the last viewer has read its update.
void BM_ChangeToViewers(benchmark::State& state) {
    const int viewers = static_cast<int>(state.range(0));
    std::vector<uint32_t> frame(kMapW * kMapH, 0x203040);
    std::mutex lock;
    std::condition_variable woke;
    bool wake = false;
    std::atomic<bool> stop{false};
    LiveFeed feed([&] {
        std::lock_guard<std::mutex> g(lock);
        wake = true;
        woke.notify_all();
    });
    // The windows' side: answers the feed's requests for whole pictures.
    struct Host : LiveHostInterface {
        LiveFeed* feed;
        std::vector<uint32_t>* frame;
        void click(int32_t, int32_t) override {}
        void point(int32_t, int32_t) override {}
        std::string stateAccount() override { return "{}"; }
        void showWholePictures() override {
            feed->observer(LiveFeed::kMap).painted(frame->data(), kMapW, kMapH, 0, 0, kMapW, kMapH);
            std::vector<uint32_t> monitor(view::kMonitorWidth * view::kMonitorHeight, 0);
            feed->observer(LiveFeed::kMonitor)
                .painted(monitor.data(),
                         view::kMonitorWidth,
                         view::kMonitorHeight,
                         0,
                         0,
                         view::kMonitorWidth,
                         view::kMonitorHeight);
        }
    } host;
    host.feed = &feed;
    host.frame = &frame;
    std::thread windows([&] {
        std::unique_lock<std::mutex> l(lock);
        while (!stop) {
            woke.wait_for(l, std::chrono::milliseconds(50), [&] { return wake || stop.load(); });
            if (std::exchange(wake, false)) {
                l.unlock();
                feed.onWake(host);
                l.lock();
            }
        }
    });
    LiveServer server(ServeAddress{"127.0.0.1", 0}, feed);
    if (!server.open().empty()) throw std::runtime_error("cannot listen");
    server.start();
    // Each viewer counts the updates it read.
    std::vector<std::unique_ptr<std::atomic<int>>> seen;
    std::vector<std::thread> readers;
    // Plain sockets: the stream's bytes are only counted.
    boost::asio::io_context io;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> clients;
    const boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address("127.0.0.1"), server.port());
    const std::string request =
        "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nConnection: close\r\n\r\n";
    for (int i = 0; i < viewers; ++i) {
        seen.push_back(std::make_unique<std::atomic<int>>(0));
        clients.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
        clients[i]->connect(at);
        boost::asio::write(*clients[i], boost::asio::buffer(request));
        readers.emplace_back([&, i] {
            // The last four bytes stay: a "data:" may come in two reads.
            char data[65536];
            std::size_t kept = 0;
            boost::system::error_code ec;
            while (!stop.load()) {
                const std::size_t n = clients[i]->read_some(boost::asio::buffer(data + kept, sizeof data - kept), ec);
                if (ec) break;
                const std::size_t end = kept + n;
                for (size_t k = 0; k + 5 <= end; ++k)
                    if (std::memcmp(data + k, "data:", 5) == 0) ++*seen[i];
                kept = std::min<std::size_t>(4, end);
                std::memmove(data, data + end - kept, kept);
            }
        });
    }
    while (server.viewers() < viewers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto allSeen = [&](int count) {
        for (const auto& s : seen)
            if (s->load() < count) return false;
        return true;
    };
    while (!allSeen(1)) std::this_thread::sleep_for(std::chrono::microseconds(100));
    int round = 1;
    uint32_t colour = 1;
    for (auto _ : state) {
        ++round;
        for (int yy = 160; yy < 176; ++yy)
            for (int xx = 320; xx < 336; ++xx) frame[yy * kMapW + xx] = colour;
        ++colour;
        feed.observer(LiveFeed::kMap).painted(frame.data(), kMapW, kMapH, 320, 160, 16, 16);
        while (!allSeen(round)) std::this_thread::yield();
    }
    stop = true;
    server.stop();
    for (auto& c : clients) {
        boost::system::error_code ignored;
        c->shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    }
    for (auto& t : readers) t.join();
    windows.join();
    state.SetLabel(std::to_string(viewers) + (viewers == 1 ? " viewer" : " viewers"));
}
BENCHMARK(BM_ChangeToViewers)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace overseer
