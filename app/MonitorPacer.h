#pragma once

#include <cstdint>
#include <functional>

#include "ui/TimerInterface.h"
#include "ui/WindowInterface.h"
#include "views/ViewGeometry.h"

namespace overseer {

// Lets the monitor's timer sleep while nothing it shows can change.
//
// The monitor view recomputes its picture on every tick of its window's
// 125 ms timer from the game state and the maze view's route, and those
// change only through the main window: a main tick that brought something
// new, a click (the route target, the check boxes). The pacer lets the
// monitor tick once after each such change, at the very moment its periodic
// timer would have ticked (the same 125 ms grid from the view's start), and
// then stops the timer until the next change. So its picture at every moment
// is the one the periodic timer would give, and a quiet desktop wakes the
// program for the main timer only.
class MonitorPacer final : public TimerInterface {
public:
    // The monitor window, its view (which receives the ticks) and a clock in
    // milliseconds.
    MonitorPacer(WindowInterface& window, TimerInterface& view, std::function<int64_t()> clockMs,
                 int32_t periodMs = view::kMonitorTickPeriodMs);

    // The view has just started its periodic timer: the grid starts now.
    void started();
    // Something the monitor shows may have changed: it ticks at the next
    // point of the grid.
    void changed();
    // The monitor window's timer.
    void tick() override;

    bool sleeping() const { return !awake; }

private:
    WindowInterface& window;
    TimerInterface& view;
    std::function<int64_t()> now;
    int32_t period;
    int64_t origin = 0;
    bool awake = true;
    bool pending = true;
    // The timer was started for the time left to the next grid point; it
    // becomes periodic again from there.
    bool realigning = false;
};

}  // namespace overseer
