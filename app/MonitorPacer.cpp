#include "app/MonitorPacer.h"

namespace overseer {

MonitorPacer::MonitorPacer(WindowInterface& w, TimerInterface& v, std::function<int64_t()> clockMs, int32_t periodMs)
    : window(w), view(v), now(std::move(clockMs)), period(periodMs) {}

void MonitorPacer::started() {
    origin = now();
    awake = true;
    pending = true;
    realigning = false;
}

void MonitorPacer::changed() {
    pending = true;
    if (awake) {
        return;
    }
    // The time left to the next point of the grid; none when the change
    // falls on one (a main tick on the grid runs before the monitor's tick of
    // the same moment, which then shows it).
    const int64_t elapsed = now() - origin;
    const int64_t left = elapsed <= 0 ? 0 : (period - elapsed % period) % period;
    window.startTimer(static_cast<int32_t>(left));
    realigning = true;
    awake = true;
}

void MonitorPacer::tick() {
    if (realigning) {
        window.startTimer(period);
        realigning = false;
    }
    pending = false;
    view.tick();
    // Nothing changed since: the next ticks would show the same picture.
    if (!pending) {
        window.stopTimer();
        awake = false;
    }
}

}  // namespace overseer
