/*
 * Decides when the warning about errors is due and whether to show it. PlanErrorWarning makes the
 * schedule, and CheckErrorWarning tests it against the clock and returns the schedule to use next.
 */
#include "shell/ErrorWarningSchedule.h"

#include "projects/tasks/CBkRunSchedule.h"

namespace shell {

ErrorWarningSchedule PlanErrorWarning(projects::ErrorWarningMode mode, int minutes, bool atStart, platform::Time now,
                                      std::optional<platform::Time> backupLogTime) {
    using projects::ErrorWarningMode;
    // Away from the program start only the periodic mode plans anything.
    if (!atStart && mode != ErrorWarningMode::Periodic)
        mode = ErrorWarningMode::Off;
    switch (mode) {
    case ErrorWarningMode::Periodic:
        return {true, atStart ? now : now + static_cast<int64_t>(minutes) * 60};
    // Without a backup log time nothing is planned.
    case ErrorWarningMode::OnceADay:
        // By the date: the same day of the month in another month is another day.
        if (backupLogTime && projects::IsLaterDay(now, *backupLogTime))
            return {true, now};
        return {};
    case ErrorWarningMode::EveryStart:
        return {true, now};
    default:
        return {};
    }
}

ErrorWarningCheck CheckErrorWarning(const ErrorWarningSchedule& current, projects::ErrorWarningMode mode, int minutes,
                                    platform::Time now, int errorCount) {
    using projects::ErrorWarningMode;
    if (!current.scheduled || now < current.due)
        return {current, false};
    ErrorWarningCheck check;
    switch (mode) {
    case ErrorWarningMode::Periodic:
        // Counted from now, not from the missed due time: due 10:00, checked 10:07, 30 minutes
        // gives 10:37.
        check.next = {true, now + static_cast<int64_t>(minutes) * 60};
        check.show = true;
        break;
    case ErrorWarningMode::OnceADay:
    case ErrorWarningMode::EveryStart:
        check.show = true;
        break;
    default:
        break;
    }
    // With no errors the warning is dropped, yet the schedule has still moved on.
    check.show = check.show && errorCount > 0;
    return check;
}

}  // namespace shell
