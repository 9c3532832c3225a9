// The monitor's timer sleeping while nothing it shows can change: millisecond
// by millisecond, the paced monitor shows what a monitor ticking every 125 ms
// shows, while it ticks far less.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "app/MonitorPacer.h"
#include "views/ViewGeometry.h"

namespace overseer {
namespace {

// A window's one timer as the message loop runs it: started with a period,
// it falls due that long after, and then every period.
struct SimulatedWindow : WindowInterface {
    explicit SimulatedWindow(const int64_t& c) : clock(c) {}
    void invalidate(int32_t, int32_t, int32_t, int32_t) override {}
    void startTimer(int32_t periodMs) override {
        running = true;
        period = periodMs;
        due = clock + periodMs;
    }
    void stopTimer() override { running = false; }
    // Runs the timer's ticks due by now.
    void fire(TimerInterface& handler) {
        while (running && due <= clock) {
            due += std::max(period, 1);
            handler.tick();
        }
    }
    const int64_t& clock;
    bool running = false;
    int32_t period = 0;
    int64_t due = 0;
};

// A monitor view: its picture is what the state was at its last tick.
struct View : TimerInterface {
    explicit View(const int& s) : state(s) {}
    void tick() override {
        picture = state;
        ++ticks;
    }
    const int& state;
    int picture = -1;
    int ticks = 0;
};

struct Scene {
    const char* what;
    int changeEvery;  // a main tick brings something new once in this many (0: never)
    int clicks;       // clicks over the run, at random moments
};

TEST(MonitorPacer, ShowsAtEveryMomentWhatThePeriodicTimerShowsAndSleepsOtherwise) {
    for (const Scene& scene : {Scene{"a still game", 0, 0},
                               Scene{"a game on the move", 1, 0},
                               Scene{"now and then", 5, 0},
                               Scene{"a player clicking", 0, 40},
                               Scene{"both", 3, 40}}) {
        int64_t now = 0;
        int state = 0;
        SimulatedWindow periodicWindow(now);
        SimulatedWindow pacedWindow(now);
        View periodic(state);
        View paced(state);
        MonitorPacer pacer(
            pacedWindow, paced, [&now] { return now; }, view::kMonitorTickPeriodMs);
        // Start-up: both monitors start their 125 ms timers.
        periodicWindow.startTimer(view::kMonitorTickPeriodMs);
        pacedWindow.startTimer(view::kMonitorTickPeriodMs);
        pacer.started();

        std::mt19937 random(7);
        constexpr int64_t kRun = 30000;
        std::vector<int64_t> clicks;
        for (int i = 0; i < scene.clicks; ++i)
            clicks.push_back(std::uniform_int_distribution<int64_t>(1, kRun)(random));
        std::sort(clicks.begin(), clicks.end());
        bool targetPending = false;
        int mismatches = 0;
        int64_t firstMismatch = -1;
        for (now = 0; now <= kRun; ++now) {
            // 1. The main window's tick, every 500 ms: a new snapshot, or the
            //    route to a target clicked since the last tick.
            if (now > 0 && now % view::kMazeTickPeriodMs == 0) {
                const bool fresh = scene.changeEvery > 0 && (now / view::kMazeTickPeriodMs) % scene.changeEvery == 0;
                if (fresh || targetPending) {
                    ++state;
                    pacer.changed();
                }
                targetPending = false;
            }
            // 2. Clicks: every other one a check box (the route changes at
            //    once), the others a target (the route follows at the tick).
            for (std::size_t i = 0; i < clicks.size(); ++i) {
                if (clicks[i] != now) continue;
                if (i % 2 == 0) {
                    ++state;
                } else {
                    targetPending = true;
                }
                pacer.changed();
            }
            // 3. The monitors' timers.
            periodicWindow.fire(periodic);
            pacedWindow.fire(pacer);
            if (paced.picture != periodic.picture) {
                if (firstMismatch < 0) firstMismatch = now;
                ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << scene.what << ": first at " << firstMismatch << " ms";
        EXPECT_EQ(periodic.ticks, kRun / view::kMonitorTickPeriodMs) << scene.what;
        if (scene.changeEvery == 0 && scene.clicks == 0) {
            EXPECT_EQ(paced.ticks, 1) << scene.what << ": the monitor ticked with nothing to show";
            EXPECT_TRUE(pacer.sleeping()) << scene.what;
        } else {
            EXPECT_LE(paced.ticks, static_cast<int>(kRun / view::kMazeTickPeriodMs + scene.clicks + 1)) << scene.what;
        }
    }
}

}  // namespace
}  // namespace overseer
