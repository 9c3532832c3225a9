/*
 * Hands out one shared clock, built on first use; steady time never runs backwards, so a later
 * now() is never smaller.
 */
#include "emulator/LinkClock.h"

#include <thread>

namespace overseer {

namespace {

class SystemLinkClock final : public LinkClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void wait(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

LinkClock& systemLinkClock() {
    static SystemLinkClock clock;
    return clock;
}

}  // namespace overseer
