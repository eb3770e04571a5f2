#pragma once
// One entry of a project's run schedule: a copy of one enabled schedule item of the project with the
// next time at which it is due, and the calendar rules that plan that time.
//
// Times are planned on the local calendar: a weekly entry at 10:00 runs at 10:00 on the day after a
// daylight-saving change as on any other day, and a monthly or yearly entry is due on its day of the
// month (the last day for day 0) in the first month or year that has that day. An entry's hour and
// minute count as "not passed yet" during that whole minute, so an entry planned at 10:00:30 for
// 10:00 the same day is due at once. A run that was due while the program was not running is not
// made up.

#include "platform/core/Time.h"
#include "projects/project/CBkScheduleItem.h"

struct CBkRunSchedule {
    CBkScheduleItem item;  // its Enabled is cleared when the entry has no further occurrence
    platform::Time next{0};  // 0 until evaluated

    // Plans `next` as the entry's first occurrence from t on, by the item's kind. An entry without
    // one (an empty weekly mask, a day no month or year has, a chosen date that is not after t) is
    // disabled: a weekly one gets the empty time, the others keep their earlier `next`. A manual
    // start (or any other kind) is left as it is.
    void Evaluate(platform::Time t);
};

namespace projects {

// Compares only the hour, then the minute: 1 when a is later in the day, -1 when earlier, 0 when equal.
int CompareTimeOfDay(platform::Time a, platform::Time b);

// True when `later` falls on a later local calendar date than `earlier`: the same day of the month in
// another month is another day. For "once a day" decisions.
bool IsLaterDay(platform::Time later, platform::Time earlier);

}  // namespace projects
