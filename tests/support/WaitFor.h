#pragma once
// Waits for a state instead of sleeping a fixed time: tests stay independent of the machine's speed.

#include <chrono>
#include <thread>

namespace testsupport {

// True as soon as `ready` holds; false when it still does not after `limit` (generous by default).
template <class Pred>
bool WaitFor(Pred ready, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
