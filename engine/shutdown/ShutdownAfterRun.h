#pragma once
// The computer's power-off that a project may ask for at the end of its run, whatever the run's
// result. It never cuts off other work: while backups of other projects or a restore are running
// it waits for them (bounded), and when they have not ended by then, or the run is asked to stop
// meanwhile, it leaves the computer on and logs why. Every line is logged (and flushed) before the
// power-off is asked for.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class Event;
class PowerControl;
}  // namespace platform

namespace engine {

struct ShutdownWait {
    static constexpr uint32_t kDefaultWaitMs = 60 * 60 * 1000;
    static constexpr uint32_t kDefaultPollMs = 5000;

    // What else is at work now ("backup of Fotos, restore of Docs"); empty when nothing.
    std::function<std::string()> otherWork;
    // A stop request for the run ends the wait and keeps the computer on; may be null.
    platform::Event* stop = nullptr;
    uint32_t waitMs = kDefaultWaitMs;
    uint32_t pollMs = kDefaultPollMs;
};

// Writes one line to the run's log at a level (0 general, 2 warning, 3 error) and flushes it.
using ShutdownLog = std::function<void(int level, const std::string& text)>;

// True when the power-off was asked for and accepted.
bool ShutDownAfterRun(platform::PowerControl& power, const ShutdownWait& wait, const ShutdownLog& log);

}  // namespace engine
