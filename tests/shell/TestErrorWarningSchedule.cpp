/*
 * Tests the two steps behind the error warning, with the current time handed in so that no test
 * waits. PlanErrorWarning decides whether a warning is scheduled and when it is due, from the
 * mode, the start flag and the log's time. CheckErrorWarning takes such a schedule with the error
 * count and says whether to show the warning now and which schedule follows.
 */
#include <gtest/gtest.h>

#include <optional>

#include "shell/ErrorWarningSchedule.h"
#include "tests/support/LocaleAndZone.h"

namespace {

using platform::Time;

class ErrorWarningScheduleTest : public testsupport::MadridTimeTest {};

struct PlanCase {
    const char* what;
    // Kept as a number and cast at the call, so that a value such as 7, which stands for no known
    // mode, can be tried too.
    int mode;
    bool atStart;
    std::optional<Time> logTime;
    bool scheduled;
    int64_t dueOffset;  // seconds after now, when scheduled
};

// "Once a day" goes by the date: across a month's end the day of the month alone does not tell.
TEST_F(ErrorWarningScheduleTest, DailyAcrossAMonthEnd) {
    const struct {
        const char* what;
        Time now;
        Time logTime;
        bool scheduled;
    } cases[] = {
        {"first of June after the first of May", Time::FromLocal(2026, 6, 1, 9, 0, 0), Time::FromLocal(2026, 5, 1, 8, 0, 0), true},
        {"a minute past midnight into June", Time::FromLocal(2026, 6, 1, 0, 1, 0), Time::FromLocal(2026, 5, 31, 23, 59, 0), true},
        {"first of March after the first of February", Time::FromLocal(2026, 3, 1, 7, 0, 0), Time::FromLocal(2026, 2, 1, 22, 0, 0), true},
        {"later on the first of June", Time::FromLocal(2026, 6, 1, 9, 0, 0), Time::FromLocal(2026, 6, 1, 0, 1, 0), false},
    };
    // Elapsed time does not count, only the date: two minutes across midnight are enough for a new
    // warning, while nearly nine hours within the first of June are not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shell::PlanErrorWarning(projects::ErrorWarningMode::OnceADay, 30, true, c.now, c.logTime).scheduled, c.scheduled);
    }
}

TEST_F(ErrorWarningScheduleTest, PlanByModeStartAndLogTime) {
    const Time now = Time::FromLocal(2026, 5, 20, 9, 30, 0);
    const PlanCase cases[] = {
        {"never", 0, true, {}, false, 0},
        {"unknown mode", 7, true, {}, false, 0},
        {"periodic at start: due at once", 1, true, {}, true, 0},
        {"periodic after a change: one period later", 1, false, {}, true, 30 * 60},
        {"daily, log of yesterday", 2, true, Time::FromLocal(2026, 5, 19, 23, 0, 0), true, 0},
        {"daily, log of earlier today", 2, true, Time::FromLocal(2026, 5, 20, 8, 0, 0), false, 0},
        {"daily, log of the same day of last month", 2, true, Time::FromLocal(2026, 4, 20, 8, 0, 0), true, 0},
        {"daily, log of the same day of last year", 2, true, Time::FromLocal(2025, 5, 20, 8, 0, 0), true, 0},
        {"daily, log in the future", 2, true, Time::FromLocal(2026, 5, 21, 8, 0, 0), false, 0},
        {"daily, no log", 2, true, std::nullopt, false, 0},
        {"every start", 3, true, {}, true, 0},
        {"daily after a change", 2, false, Time::FromLocal(2026, 5, 19, 23, 0, 0), false, 0},
        {"every start after a change", 3, false, {}, false, 0},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The period is 30 minutes, so a periodic plan made after a change is due at 10:00, and
        // one made at start is due at 09:30, the current time. The other modes plan nothing after
        // a change.
        const shell::ErrorWarningSchedule plan = shell::PlanErrorWarning(static_cast<projects::ErrorWarningMode>(c.mode), 30, c.atStart, now, c.logTime);
        EXPECT_EQ(plan.scheduled, c.scheduled);
        // The due time has a meaning only in a scheduled plan, so it is left unchecked otherwise.
        if (c.scheduled) {
            EXPECT_EQ(plan.due, now + c.dueOffset);
        }
    }
}

struct CheckCase {
    const char* what;
    bool scheduled;
    int64_t dueOffset;  // due time relative to now
    int mode;
    // -1 stands for a counter that could not be read; it shows nothing but keeps the periodic
    // schedule going.
    int count;
    bool show;
    bool stillScheduled;
    int64_t nextDueOffset;
};

TEST_F(ErrorWarningScheduleTest, CheckMovesTheScheduleAndShowsOnlyCountedErrors) {
    const Time now = Time::FromLocal(2026, 5, 20, 9, 30, 0);
    const CheckCase cases[] = {
        {"idle", false, 0, 1, 5, false, false, 0},
        {"not due yet", true, 10, 1, 5, false, true, 10},
        {"periodic due with errors", true, 0, 1, 2, true, true, 15 * 60},
        {"periodic overdue without errors", true, -100, 1, 0, false, true, 15 * 60},
        {"periodic, counter unreadable", true, 0, 1, -1, false, true, 15 * 60},
        {"every start with errors: once", true, 0, 3, 2, true, false, 0},
        {"every start without errors: gone for this run", true, 0, 3, 0, false, false, 0},
        {"daily with errors", true, 0, 2, 1, true, false, 0},
        {"switched off meanwhile", true, 0, 0, 9, false, false, 0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        const shell::ErrorWarningSchedule current{c.scheduled, now + c.dueOffset};
        // The next periodic due time is counted from now, not from the old due time: a check 100
        // seconds late at 09:30 with a period of 15 minutes gives 09:45. A check before the due
        // time leaves the schedule as it was. In the once-a-day and every-start modes a due check
        // ends the schedule, whether or not there were errors to show.
        const shell::ErrorWarningCheck check = shell::CheckErrorWarning(current, static_cast<projects::ErrorWarningMode>(c.mode), 15, now, c.count);
        EXPECT_EQ(check.show, c.show);
        EXPECT_EQ(check.next.scheduled, c.stillScheduled);
        if (c.stillScheduled) {
            EXPECT_EQ(check.next.due, now + c.nextDueOffset);
        }
    }
}

}  // namespace
