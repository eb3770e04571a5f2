/*
 * Polls for other work until it ends, the deadline passes or a stop is signalled, and asks for the
 * power-off only in the first case.
 */
#include "engine/shutdown/ShutdownAfterRun.h"

#include "platform/core/Sync.h"
#include "platform/power/PowerControl.h"

namespace engine {

namespace {

constexpr int kLogGeneral = 0;
constexpr int kLogWarning = 2;
constexpr int kLogError = 3;

}  // namespace

bool ShutDownAfterRun(platform::PowerControl& power, const ShutdownWait& wait, const ShutdownLog& log) {
    // Stands in when no stop event was given, so that the loop can sleep on an event either way
    // and simply time out.
    platform::Event neverSet(platform::Event::Reset::Manual);
    platform::Event& stop = wait.stop ? *wait.stop : neverSet;
    std::string busy = wait.otherWork ? wait.otherWork() : std::string();
    if (!busy.empty()) {
        log(kLogGeneral, "ShutDownPC - Waiting for other tasks to end: " + busy);
        const platform::Deadline deadline(wait.waitMs);
        while (!busy.empty()) {
            if (deadline.Passed()) {
                log(kLogWarning, "ShutDownPC - PC ShutDown skipped, still running after " +
                                     std::to_string(wait.waitMs / 60000) + " minutes: " + busy);
                return false;
            }
            // The wait is also the pause between two polls, and a stop cuts it short.
            if (stop.IsSet() || stop.Wait(wait.pollMs) == platform::WaitResult::Signalled) {
                log(kLogWarning, "ShutDownPC - PC ShutDown skipped, the run was stopped while waiting for: " + busy);
                return false;
            }
            // The function is set here, since an empty one would have left busy empty and the loop
            // unentered.
            busy = wait.otherWork();
        }
    }
    log(kLogGeneral, "ShutDownPC - Execute PC ShutDown");
    const platform::Status status = power.PowerOff();
    if (!status.Ok()) {
        log(kLogError, "ShutDownPC - Failed ExitWindowsEx [" + status.GetError().Text() + "]");
        return false;
    }
    return true;
}

}  // namespace engine
