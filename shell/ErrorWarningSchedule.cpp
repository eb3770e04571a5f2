#include "shell/ErrorWarningSchedule.h"

#include "projects/tasks/CBkRunSchedule.h"

namespace shell {

ErrorWarningSchedule PlanErrorWarning(int mode, int minutes, bool atStart, platform::Time now,
                                      std::optional<platform::Time> backupLogTime) {
    if (!atStart && mode != 1)
        mode = 0;
    switch (mode) {
    case 1:
        return {true, atStart ? now : now + static_cast<int64_t>(minutes) * 60};
    case 2:
        // By the date: the same day of the month in another month is another day.
        if (backupLogTime && projects::IsLaterDay(now, *backupLogTime))
            return {true, now};
        return {};
    case 3:
        return {true, now};
    default:
        return {};
    }
}

ErrorWarningCheck CheckErrorWarning(const ErrorWarningSchedule& current, int mode, int minutes, platform::Time now,
                                    int errorCount) {
    if (!current.scheduled || now < current.due)
        return {current, false};
    ErrorWarningCheck check;
    switch (mode) {
    case 1:
        check.next = {true, now + static_cast<int64_t>(minutes) * 60};
        check.show = true;
        break;
    case 2:
    case 3:
        check.show = true;
        break;
    default:
        break;
    }
    check.show = check.show && errorCount > 0;
    return check;
}

}  // namespace shell
