#pragma once

#include <chrono>

namespace overseer {

// Time as the emulator link sees it: when it is, and a wait of the link's own
// (the link waits only to see whether a RAM block changes). The program uses
// the system's steady clock; a test gives a clock of its own.
class LinkClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~LinkClock() = default;
    virtual TimePoint now() = 0;
    virtual void wait(std::chrono::milliseconds duration) = 0;
};

// The system's steady clock and a real sleep; it lives as long as the program.
LinkClock& systemLinkClock();

}  // namespace overseer
