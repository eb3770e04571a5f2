#pragma once
// When the error warning comes up: never (Off and unknown modes), every `minutes` minutes
// (Periodic), once at a program start on a later date than the backup log's last writing (OnceADay)
// or at every program start (EveryStart). The main window keeps the schedule and checks it once a second;
// these functions are the whole rule, without a clock or a file of their own.

#include <optional>

#include "platform/core/Time.h"
#include "projects/config/CZkBkConfig.h"

namespace shell {

struct ErrorWarningSchedule {
    bool scheduled = false;
    platform::Time due = platform::Time::Empty();  // meaningful only while scheduled
};

// The schedule after a program start (`atStart`) or after the user changed the settings. A changed
// configuration never brings up a start-time warning: only mode 1 counts then, and its first warning
// comes one period later. `backupLogTime` is the time the backup log was last written by the previous
// run; none when it cannot be read (OnceADay then schedules nothing).
ErrorWarningSchedule PlanErrorWarning(projects::ErrorWarningMode mode, int minutes, bool atStart, platform::Time now,
                                      std::optional<platform::Time> backupLogTime);

struct ErrorWarningCheck {
    ErrorWarningSchedule next;
    bool show = false;  // open the warning window with the count
};

// The once-a-second check: when the warning is due, the schedule moves on (Periodic by one period, the
// others go idle) and the warning shows when errors are counted (`errorCount` above 0; -1 means the
// counter could not be read, which counts as none).
ErrorWarningCheck CheckErrorWarning(const ErrorWarningSchedule& current, projects::ErrorWarningMode mode, int minutes, platform::Time now,
                                    int errorCount);

}  // namespace shell
