// Wake-ups of the windows' loop from other threads (the live view's server
// asks the windows for clicks, pictures and the state this way): none is lost,
// whenever it comes, and however many come the windows keep their ticks and
// paints. Each test runs in a process of its own (the wake-up's state is the
// process's).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "draw/DrawingContextInterface.h"
#include "platform/WindowSystem.h"
#include "ui/Window.h"

namespace overseer {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct CountingWake : platform::LoopWakeInterface {
    std::atomic<int> calls{0};
    // While set, each call asks for the next at once: a server that never
    // stops asking.
    std::atomic<bool> rearm{false};
    void onWake() override {
        ++calls;
        if (rearm.load()) platform::wakeLoop();
    }
};

// Runs the message loop for about ms milliseconds, driven by a hidden window
// of its own.
struct QuitOnTick : TimerInterface {
    void tick() override { platform::postQuit(0); }
};
void runFor(int ms) {
    Window driver(platform::currentModule(), "driver", 8, 8, 0);
    QuitOnTick quit;
    driver.setTimerHandler(&quit);
    driver.startTimer(ms);
    runMessageLoop();
}

TEST(WakeUp, OneThatComesBeforeTheHandlerIsDeliveredOnceTheHandlerIsSet) {
    // A page reconnecting while the program starts: the server wakes the loop
    // before the windows have a handler, and the loop runs in between.
    platform::wakeLoop();
    runFor(50);
    CountingWake handler;
    platform::setWakeHandler(&handler);
    runFor(200);
    EXPECT_EQ(handler.calls.load(), 1) << "the early wake-up was lost";

    // And every later one still arrives, from another thread.
    std::thread([] { platform::wakeLoop(); }).join();
    runFor(200);
    EXPECT_EQ(handler.calls.load(), 2) << "a later wake-up was lost";

    // Without a handler a wake-up waits, the loop running, for the next one.
    platform::setWakeHandler(nullptr);
    platform::wakeLoop();
    runFor(50);
    platform::setWakeHandler(&handler);
    runFor(200);
    EXPECT_EQ(handler.calls.load(), 3);
    platform::setWakeHandler(nullptr);
}

// A window that ticks every period and repaints a corner at each tick,
// counting both.
struct TickingView : DrawableInterface, TimerInterface {
    Window* window = nullptr;
    std::atomic<bool>* counting = nullptr;
    int ticks = 0;
    int paints = 0;
    void resize(int32_t, int32_t) override {}
    void draw(DrawingContextInterface&) override { paints += counting->load() ? 1 : 0; }
    void tick() override {
        if (!counting->load()) return;
        ++ticks;
        window->invalidate(0, 0, 4, 4);
    }
};

TEST(WakeUp, AFloodOfWakeUpsLetsBothWindowsTickAndPaint) {
    constexpr int kMainPeriodMs = 50;
    constexpr int kMonitorPeriodMs = 20;
    constexpr int kFloodMs = 1000;
    std::atomic<bool> counting{false};
    Window main(platform::currentModule(), "Overseer", 64, 32, 0);
    Window monitor(platform::currentModule(), "Overseer Monitor", 32, 24, 0);
    TickingView mainView, monitorView;
    for (auto [w, v] : {std::pair{&main, &mainView}, std::pair{&monitor, &monitorView}}) {
        v->window = w;
        v->counting = &counting;
        w->setDrawable(v);
        w->setTimerHandler(v);
    }
    main.startTimer(kMainPeriodMs);
    monitor.startTimer(kMonitorPeriodMs);
    CountingWake handler;
    platform::setWakeHandler(&handler);

    // 1. The loop alone, for the figures: how many ticks a second brings.
    counting = true;
    runFor(kFloodMs);
    counting = false;
    const int quietMain = mainView.ticks;
    const int quietMonitor = monitorView.ticks;
    mainView.ticks = monitorView.ticks = mainView.paints = monitorView.paints = 0;

    // 2. The same second with wake-ups all the time: each call asks for the
    //    next at once, and another thread asks as fast as it can. The flood
    //    stops by itself, so that a loop it starves still ends.
    const auto floodEnd = Clock::now() + std::chrono::milliseconds(kFloodMs);
    std::atomic<bool> flooding{true};
    handler.rearm = true;
    std::thread asker([&] {
        while (flooding.load()) platform::wakeLoop();
    });
    struct StopFlood : TimerInterface {
        CountingWake* handler;
        std::atomic<bool>* flooding;
        Clock::time_point end;
        void tick() override {
            if (Clock::now() < end) return;
            handler->rearm = false;
            flooding->store(false);
        }
    } stopper;
    stopper.handler = &handler;
    stopper.flooding = &flooding;
    stopper.end = floodEnd;
    std::thread watchdog([&] {
        // A loop that only runs wake-ups never gets to the timer above.
        while (flooding.load() && Clock::now() < floodEnd + 2s) std::this_thread::sleep_for(10ms);
        handler.rearm = false;
        flooding = false;
    });
    Window driver(platform::currentModule(), "stopper", 8, 8, 0);
    driver.setTimerHandler(&stopper);
    driver.startTimer(10);
    counting = true;
    const int wakesBefore = handler.calls.load();
    runFor(kFloodMs);
    counting = false;
    const int wakes = handler.calls.load() - wakesBefore;
    flooding = false;
    handler.rearm = false;
    asker.join();
    watchdog.join();
    platform::setWakeHandler(nullptr);

    std::fprintf(stderr,
                 "ticks in %d ms, main (every %d ms) / monitor (every %d ms): %d / %d alone, %d / %d under %d "
                 "wake-ups (paints %d / %d)\n",
                 kFloodMs,
                 kMainPeriodMs,
                 kMonitorPeriodMs,
                 quietMain,
                 quietMonitor,
                 mainView.ticks,
                 monitorView.ticks,
                 wakes,
                 mainView.paints,
                 monitorView.paints);
    EXPECT_GE(wakes, 1000) << "the flood did not reach the loop";
    // Each window keeps at least half its ticks, and paints what they asked.
    EXPECT_GE(mainView.ticks, kFloodMs / kMainPeriodMs / 2);
    EXPECT_GE(monitorView.ticks, kFloodMs / kMonitorPeriodMs / 2);
    EXPECT_GE(mainView.paints, mainView.ticks / 2);
    EXPECT_GE(monitorView.paints, monitorView.ticks / 2);
}

}  // namespace
}  // namespace overseer
