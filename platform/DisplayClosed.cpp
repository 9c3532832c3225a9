// The end of the program when the display goes away under it, shared by both
// platforms: one line for the user, the program's hook, and an immediate end
// that runs no atexit handler (SDL's would talk to the dead X server).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

#include "platform/WindowSystem.h"

namespace overseer::platform {

namespace {

std::function<void()>& displayClosedHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void setDisplayClosedHook(std::function<void()> hook) { displayClosedHook() = std::move(hook); }

void endForClosedDisplay() {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        // The hook itself ran into the dead display: end now.
        std::_Exit(kDisplayClosedExitCode);
    }
    std::fputs("overseer: the display closed\n", stderr);
    std::fflush(stderr);
    // A hook that hangs (a peer that never lets go) must not keep the process:
    // a watch ends it after the grace period.
    try {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kDisplayClosedGraceMs));
            std::_Exit(kDisplayClosedExitCode);
        }).detach();
    } catch (...) {
        // No thread to spare: the hook runs unwatched.
    }
    if (const std::function<void()>& hook = displayClosedHook()) {
        try {
            hook();
        } catch (...) {
            // Nothing more can be done about it: the process ends either way.
        }
    }
    std::_Exit(kDisplayClosedExitCode);
}

}  // namespace overseer::platform
