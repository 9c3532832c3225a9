#pragma once

namespace overseer {

// Receives the ticks of the timer that a view started on its window.
class TimerInterface {
public:
    // One period of the window's timer has elapsed.
    virtual void tick() = 0;

protected:
    ~TimerInterface() = default;
};

}  // namespace overseer
