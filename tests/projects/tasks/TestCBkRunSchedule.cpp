#include <gtest/gtest.h>

#include "common/CLogFile.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"
#include "projects/tasks/CBkRunSchedule.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/support/LocaleAndZone.h"
#include "tests/support/TempDir.h"

using platform::Time;

namespace {

// A local wall-clock time written as a brace list; the seconds may be left out and are then 0. The
// conversion happens in Get, so it takes place inside a test body, after the fixture has been set
// up.
struct Moment {
    int year, month, day, hour, minute, second = 0;
    Time Get() const { return Time::FromLocal(year, month, day, hour, minute, second); }
};

// The meaning of day depends on the kind. Weekly takes a bit mask from Monday = 1 to Sunday = 64,
// so 32 | 64 is the weekend. Monthly and Yearly take a day of the month, with 0 for the last one.
// Month counts for Yearly and OnDate, year for OnDate alone; the defaults fill the fields the
// other kinds do not use.
CBkScheduleItem Item(projects::ScheduleKind kind, int hour, int minute, int day, int month = 1, int year = 2000) {
    CBkScheduleItem item;
    item.Kind = kind;
    // Only the hour and minute matter here. The date lies in winter, yet an entry for 10:00 is
    // still expected at 10:00 local time on summer dates.
    item.Time = Time::FromLocal(2001, 1, 1, hour, minute);
    item.Day = day;
    item.Month = month;
    item.Year = year;
    return item;
}

class RunScheduleTest : public testsupport::MadridTimeTest {};

}  // namespace

// Madrid changes to summer time on the last Sunday of March (29 March 2009, 02:00 -> 03:00) and back
// on the last Sunday of October (25 October 2009, 03:00 -> 02:00). 2 March 2009 is a Monday.
TEST_F(RunScheduleTest, EachKindIsPlannedOnItsNextDayAtItsTimeOfDay) {
    using enum projects::ScheduleKind;
    constexpr projects::ScheduleKind W = Weekly, M = Monthly, Y = Yearly, D = OnDate;
    // A weekly or monthly entry looked at within its own minute is planned at the start of that
    // minute: at 10:00:30 the next run is 10:00:00, already past and so due at once. An OnDate
    // entry has no such grace and is disabled when its time equals t. Days a month lacks are
    // skipped, not moved: the 31st goes from January to March.
    const struct {
        const char* what;
        CBkScheduleItem item;
        Moment t;
        Moment next;  // year 0: the entry is disabled
    } cases[] = {
        {"weekly, before the minute", Item(W, 10, 0, 1), {2009, 3, 2, 9, 59}, {2009, 3, 2, 10, 0}},
        {"weekly, within the minute", Item(W, 10, 0, 1), {2009, 3, 2, 10, 0, 30}, {2009, 3, 2, 10, 0}},
        {"weekly, after the minute", Item(W, 10, 0, 1), {2009, 3, 2, 10, 1}, {2009, 3, 9, 10, 0}},
        {"weekly, weekend mask from a Friday evening", Item(W, 8, 0, 32 | 64), {2009, 3, 6, 20, 0}, {2009, 3, 7, 8, 0}},
        {"weekly, Sunday only from a Sunday afternoon", Item(W, 8, 0, 64), {2009, 3, 8, 15, 0}, {2009, 3, 15, 8, 0}},
        {"weekly, across the year end", Item(W, 9, 0, 8), {2008, 12, 31, 10, 0}, {2009, 1, 1, 9, 0}},
        {"weekly, across the change to summer time", Item(W, 10, 0, 1), {2009, 3, 28, 12, 0}, {2009, 3, 30, 10, 0}},
        {"weekly, across the change to winter time", Item(W, 10, 0, 1), {2009, 10, 24, 12, 0}, {2009, 10, 26, 10, 0}},
        {"monthly, the day still to come this month", Item(M, 9, 0, 16), {2009, 3, 15, 10, 0}, {2009, 3, 16, 9, 0}},
        {"monthly, that day before the minute", Item(M, 9, 0, 16), {2009, 3, 16, 8, 0}, {2009, 3, 16, 9, 0}},
        {"monthly, that day within the minute", Item(M, 9, 0, 16), {2009, 3, 16, 9, 0, 40}, {2009, 3, 16, 9, 0}},
        {"monthly, that day after the minute", Item(M, 9, 0, 16), {2009, 3, 16, 9, 1}, {2009, 4, 16, 9, 0}},
        {"monthly 31st from April", Item(M, 8, 0, 31), {2009, 4, 15, 10, 0}, {2009, 5, 31, 8, 0}},
        {"monthly 31st past on the 31st: February has none", Item(M, 23, 30, 31), {2009, 1, 31, 23, 45}, {2009, 3, 31, 23, 30}},
        {"monthly 29th in a common February", Item(M, 10, 0, 29), {2009, 1, 30, 10, 0}, {2009, 3, 29, 10, 0}},
        {"monthly last day in a leap February", Item(M, 8, 0, 0), {2004, 2, 10, 12, 0}, {2004, 2, 29, 8, 0}},
        {"monthly last day in a common February", Item(M, 8, 0, 0), {2009, 2, 10, 12, 0}, {2009, 2, 28, 8, 0}},
        {"monthly last day past on New Year's Eve", Item(M, 22, 0, 0), {2009, 12, 31, 23, 0}, {2010, 1, 31, 22, 0}},
        {"monthly on the day summer time starts", Item(M, 10, 0, 29), {2009, 3, 20, 10, 0}, {2009, 3, 29, 10, 0}},
        {"monthly on the day winter time starts", Item(M, 10, 0, 25), {2009, 10, 20, 10, 0}, {2009, 10, 25, 10, 0}},
        {"monthly, a day no month has", Item(M, 10, 0, 32), {2009, 3, 1, 10, 0}, {0, 0, 0, 0, 0}},
        {"yearly, the day after the date was planned", Item(Y, 12, 0, 15, 6), {2009, 6, 14, 13, 0}, {2009, 6, 15, 12, 0}},
        {"yearly, past this year", Item(Y, 23, 0, 31, 12), {2009, 12, 31, 23, 30}, {2010, 12, 31, 23, 0}},
        {"yearly 29 February from January of a leap year", Item(Y, 10, 0, 29, 2), {2004, 1, 10, 10, 0}, {2004, 2, 29, 10, 0}},
        {"yearly 29 February once passed: the next leap year", Item(Y, 10, 0, 29, 2), {2004, 3, 1, 10, 0}, {2008, 2, 29, 10, 0}},
        {"yearly 29 February, no leap year in 2100", Item(Y, 10, 0, 29, 2), {2097, 1, 1, 10, 0}, {2104, 2, 29, 10, 0}},
        {"yearly last day of March, passed", Item(Y, 9, 0, 0, 3), {2009, 3, 31, 10, 0}, {2010, 3, 31, 9, 0}},
        {"yearly 31 April does not exist", Item(Y, 9, 0, 31, 4), {2009, 1, 1, 10, 0}, {0, 0, 0, 0, 0}},
        {"on a date to come", Item(D, 10, 0, 1, 5, 2009), {2009, 4, 30, 23, 0}, {2009, 5, 1, 10, 0}},
        {"on a date equal to t", Item(D, 10, 0, 1, 5, 2009), {2009, 5, 1, 10, 0}, {0, 0, 0, 0, 0}},
        {"on a date passed", Item(D, 10, 0, 1, 5, 2009), {2009, 5, 2, 10, 0}, {0, 0, 0, 0, 0}},
        {"on a date that does not exist", Item(D, 10, 0, 30, 2, 2030), {2009, 5, 2, 10, 0}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CBkRunSchedule entry{c.item, Time(0)};
        entry.Evaluate(c.t.Get());
        // Tested before next is converted, because the marker row of zeros is not a calendar date.
        if (c.next.year == 0) {
            EXPECT_FALSE(entry.item.Enabled) << c.what;
            EXPECT_EQ(entry.next, Time(0)) << c.what << ": a disabled entry keeps its time";
            continue;
        }
        EXPECT_TRUE(entry.item.Enabled) << c.what;
        // Compared as text, so a mismatch prints both times.
        EXPECT_EQ(entry.next.ToStoredText(), c.next.Get().ToStoredText()) << c.what;
    }
}

TEST_F(RunScheduleTest, AnEmptyWeeklyMaskDisablesTheEntryAndAManualStartIsNeverPlanned) {
    // Starting from Time(5) makes a change of next visible: with no weekday in the mask, the entry
    // is not only disabled but its time is cleared too.
    CBkRunSchedule weekly{Item(projects::ScheduleKind::Weekly, 10, 0, 0), Time(5)};
    weekly.Evaluate(Moment{2009, 3, 2, 9, 0}.Get());
    EXPECT_FALSE(weekly.item.Enabled);
    EXPECT_EQ(weekly.next, Time::Empty());

    // The same starting value must survive here, since Evaluate leaves both the time and the
    // enabled flag of a manual start alone.
    CBkRunSchedule manual{Item(projects::ScheduleKind::ManualStart, 10, 0, 0), Time(5)};
    manual.Evaluate(Moment{2009, 3, 2, 9, 0}.Get());
    EXPECT_TRUE(manual.item.Enabled);
    EXPECT_EQ(manual.next, Time(5));
}

// In the hour that summer time skips there is no 02:30: the entry runs when the clock shows 03:30.
TEST_F(RunScheduleTest, ATimeOfDayThatTheChangeToSummerTimeSkipsRunsAnHourLater) {
    // Day 29 seen from 20 March 2009 falls on the very Sunday of the change.
    CBkRunSchedule entry{Item(projects::ScheduleKind::Monthly, 2, 30, 29), Time(0)};
    entry.Evaluate(Moment{2009, 3, 20, 10, 0}.Get());
    const platform::LocalFields f = entry.next.Breakdown();
    EXPECT_EQ(f.day, 29);
    EXPECT_EQ(f.hour, 3);
    EXPECT_EQ(f.minute, 30);
}

TEST_F(RunScheduleTest, TimeOfDayAndCalendarDayComparisons) {
    // The 59 seconds would make this later than 09:30:00 if seconds were compared.
    const Time morning = Moment{2009, 3, 5, 9, 30, 59}.Get();
    EXPECT_EQ(projects::CompareTimeOfDay(morning, Moment{2001, 1, 1, 9, 30}.Get()), 0) << "seconds do not count";
    EXPECT_EQ(projects::CompareTimeOfDay(morning, Moment{2001, 1, 1, 9, 31}.Get()), -1);
    // 09:30 against 08:59 has the smaller minute but the larger hour, so the hour has to decide
    // first.
    EXPECT_EQ(projects::CompareTimeOfDay(morning, Moment{2001, 1, 1, 8, 59}.Get()), 1);

    // Two minutes across midnight make a later day, while the next check has almost 24 hours
    // within one date and does not.
    EXPECT_TRUE(projects::IsLaterDay(Moment{2009, 3, 6, 0, 1}.Get(), Moment{2009, 3, 5, 23, 59}.Get()));
    EXPECT_FALSE(projects::IsLaterDay(Moment{2009, 3, 5, 23, 59}.Get(), Moment{2009, 3, 5, 0, 1}.Get()));
    EXPECT_TRUE(projects::IsLaterDay(Moment{2009, 4, 5, 8, 0}.Get(), Moment{2009, 3, 5, 9, 0}.Get()))
        << "the same day of the next month is another day";
    // Day and month are equal and the time of day is earlier, so only the year can give the
    // answer.
    EXPECT_TRUE(projects::IsLaterDay(Moment{2010, 3, 5, 8, 0}.Get(), Moment{2009, 3, 5, 9, 0}.Get()));
    EXPECT_FALSE(projects::IsLaterDay(Moment{2009, 3, 4, 8, 0}.Get(), Moment{2009, 3, 5, 9, 0}.Get()));
}

// Gives each test a project in a temporary folder and a run control that owns it. No thread ticks
// the schedule or resumes runs here: the tests call CheckSchedule themselves, and a started run
// stays held until TearDown.
class RunControlScheduleTest : public testsupport::MadridTimeTest {
protected:
    void SetUp() override {
        testsupport::MadridTimeTest::SetUp();
        auto project = std::make_unique<CBkProject>(m_dir / "Projects/Docs", &m_owner);
        m_dir.WriteFile("Projects/Docs/project.cfg", "");
        // Taken before the move, which leaves the local pointer empty. It is valid only as long as
        // the run control keeps the project.
        m_project = project.get();
        m_control = std::make_shared<CBkRunControl>(std::move(project), &m_starter);
    }
    void TearDown() override {
        // Set first, so that a run resumed below finds its signal to end. Without the Resume a
        // held run would never get there and the Wait would use up its 20 seconds.
        m_starter.finish.Set();
        if (m_control)
            m_control->GetRunHandle().Resume(), m_control->GetRunHandle().Wait(20000);
    }
    // Returns the stored item so that a test can adjust it in the same statement. Don't keep the
    // reference: a later Add may move the items. The run control sees the new item only at the
    // next EvaluateSchedule.
    CBkScheduleItem& Add(CBkScheduleItem item, int32_t id) {
        item.Id = id;
        auto& schedule = m_project->GetSchedule();
        schedule.push_back(item);
        return schedule.back();
    }

    // The order of these members matters. The owner is built from the folder's path, and the run
    // control comes last so that it is destroyed first, while the owner and starter it points to
    // still exist.
    testsupport::TempDir m_dir;
    testsupport::OwnerStandIn m_owner{m_dir.Path()};
    testsupport::StandInStarter m_starter;
    CBkProject* m_project = nullptr;
    std::shared_ptr<CBkRunControl> m_control;
};

TEST_F(RunControlScheduleTest, TheRebuildTakesTheEnabledItemsAndTheEarliestEntryIsNext) {
    Add(Item(projects::ScheduleKind::Weekly, 9, 0, 2), 100);                   // Tuesday 3 March 09:00
    Add(Item(projects::ScheduleKind::Monthly, 8, 0, 3), 200).Enabled = false;  // would be earlier
    Add(Item(projects::ScheduleKind::OnDate, 9, 0, 3, 3, 2009), 300);          // the same time: the first wins
    Add(Item(projects::ScheduleKind::Weekly, 9, 0, 0), 400);                   // no weekday: disabled

    m_control->EvaluateSchedule(Moment{2009, 3, 2, 12, 0}.Get(), -1);
    const std::vector<CBkRunSchedule> schedule = m_control->GetRunSchedule();
    // Four items less number 200, which was already disabled. Number 400 is disabled only during
    // the evaluation, so it keeps its place in the list.
    ASSERT_EQ(schedule.size(), 3u);
    EXPECT_EQ(schedule[0].item.Id, 100);
    EXPECT_EQ(schedule[1].item.Id, 300);
    EXPECT_FALSE(schedule[2].item.Enabled);
    EXPECT_TRUE(m_project->GetSchedule()[3].Enabled) << "only the run schedule's copy is disabled";
    // The index counts in the run schedule, not in the project: 300 is the third item added but
    // the second one taken. An id that was left out gives -1, like one that never existed.
    EXPECT_EQ(m_control->FindScheduleById(300), 1);
    EXPECT_EQ(m_control->FindScheduleById(0), -1);
    EXPECT_EQ(m_control->FindScheduleById(200), -1);

    CBkRunControl::Status status = m_control->GetStatus();
    EXPECT_EQ(status.nextRun, Moment({2009, 3, 3, 9, 0}).Get());
    EXPECT_EQ(status.nextScheduleId, 100);

    // The project's own switch overrides the items: the list is emptied although enabled items
    // remain, and the status falls back to an empty time and id 0.
    m_project->bScheduleEnable = false;
    m_control->EvaluateSchedule(Moment{2009, 3, 2, 12, 0}.Get(), -1);
    status = m_control->GetStatus();
    EXPECT_TRUE(m_control->GetRunSchedule().empty());
    EXPECT_EQ(status.nextRun, Time::Empty());
    EXPECT_EQ(status.nextScheduleId, 0);
}

// Two entries due in the same minute run once: the first is started, both are planned again from
// the tick's time plus one minute.
TEST_F(RunControlScheduleTest, ADueRunIsPlannedAgainLoggedAndStartedOnce) {
    // Mask 1 is Monday and the monthly entry below is for the 2nd, so both fall on Monday 2 March
    // at 10:00.
    Add(Item(projects::ScheduleKind::Weekly, 10, 0, 1), 111).BackupType = projects::ScheduleBackup::Full;
    Add(Item(projects::ScheduleKind::Monthly, 10, 0, 2), 222);
    m_control->EvaluateSchedule(Moment{2009, 3, 2, 9, 0}.Get(), -1);
    EXPECT_EQ(m_control->GetStatus().nextRun, Moment({2009, 3, 2, 10, 0}).Get());
    // Cleared so that the check further down sees a signal raised by CheckSchedule, not one left
    // from the evaluation.
    m_control->GetStateEvent().ResetEvent();

    EXPECT_FALSE(m_control->CheckSchedule(Moment{2009, 3, 2, 10, 0, 0}.Get())) << "due only once the time has passed";
    EXPECT_TRUE(m_control->CheckSchedule(Moment{2009, 3, 2, 10, 0, 1}.Get()));

    const CBkRunControl::Status status = m_control->GetStatus();
    // Planned from 10:01:01, which is past the entry's minute. Planning from 10:00:01 would give
    // 10:00:00 of the same day again, and the run would be due a second time.
    EXPECT_EQ(status.nextRun, Moment({2009, 3, 9, 10, 0}).Get());
    EXPECT_EQ(status.nextScheduleId, 111);
    EXPECT_TRUE(status.timesChanged);
    // The second entry was not started but has moved on as well; left at 2 March it would still be
    // due at a later tick.
    EXPECT_EQ(m_control->GetRunSchedule()[1].next, Moment({2009, 4, 2, 10, 0}).Get());
    EXPECT_TRUE(m_control->GetStateEvent().IsSet());

    const auto started = m_starter.StartedRuns();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].scheduleId, 111);
    EXPECT_EQ(started[0].executionType, ExecutionType::Scheduled);
    EXPECT_TRUE(started[0].fullBackup);
    EXPECT_TRUE(m_control->IsRunning());

    // Log dates are day/month/year. NextTime already shows 9 March, so the line is written with
    // the newly planned time, not the one that came due.
    const std::string log = m_dir.ReadFile("backup.log");
    EXPECT_NE(log.find("#N#PRJ#Docs#Scheduled execution: CurTime=02/03/09 10:00:01;NextTime=09/03/09 10:00:00;"
                       "BackupType=FULL\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("#N#PRJ#Docs#Project started"), std::string::npos) << log;

    // One second past the next due time, but the first run has not ended. The planned time is not
    // moved on, so the entry remains due.
    EXPECT_FALSE(m_control->CheckSchedule(Moment{2009, 3, 9, 10, 0, 1}.Get())) << "still running: nothing starts";
    EXPECT_EQ(m_control->GetStatus().nextRun, Moment({2009, 3, 9, 10, 0}).Get()) << "the due run waits";
}

TEST_F(RunControlScheduleTest, AnIncrementalDueRunSaysSo) {
    // BackupType is left at its default here, which must come out as INC/DIFF in the log and as a
    // run without the full flag.
    Add(Item(projects::ScheduleKind::Monthly, 10, 0, 2), 222);
    m_control->EvaluateSchedule(Moment{2009, 3, 2, 9, 0}.Get(), -1);
    // Five minutes late is still due; the entry is started and then planned for 2 April.
    ASSERT_TRUE(m_control->CheckSchedule(Moment{2009, 3, 2, 10, 5}.Get()));
    EXPECT_NE(m_dir.ReadFile("backup.log").find("CurTime=02/03/09 10:05:00;NextTime=02/04/09 10:00:00;BackupType=INC/DIFF"),
              std::string::npos);
    EXPECT_FALSE(m_starter.StartedRuns().at(0).fullBackup);
}
