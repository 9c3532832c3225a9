#pragma once

// Polling for something another process does, on every platform the tests run.

#include <chrono>
#include <thread>

namespace overseer::demo {

// Waits up to the timeout for the condition; true when it came true.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace overseer::demo
