// The filter a search runs with, made from the person's choice in each of the four modes, and the
// summary shown above the list.

#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "shell/logview/CZkLogFilter.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/LocaleAndZone.h"

namespace {

using platform::Time;

class LogFilterTest : public testsupport::MadridTimeTest {
protected:
    const Time now = Time::FromLocal(2026, 12, 13, 15, 30, 20);
};

TEST_F(LogFilterTest, EachModeGivesItsTimeRange) {
    CZkLogSelection selection = CZkLogSelection::Defaults(now);
    EXPECT_EQ(selection.m_nMode, LogTimeMode::All);
    EXPECT_EQ(selection.m_timeFrom, now - 7 * 86400);

    // "Entre" the same day in both pickers: that whole day.
    selection.m_nMode = LogTimeMode::Between;
    selection.m_timeFrom = Time::FromLocal(2026, 12, 8, 17, 45, 0);
    selection.m_timeTo = Time::FromLocal(2026, 12, 8, 9, 0, 0);
    CZkLogFilter filter = MakeLogFilter(selection, true, now, "/home/ann/backup.log");
    EXPECT_EQ(filter.m_timeFrom, Time::FromLocal(2026, 12, 8));
    EXPECT_EQ(filter.m_timeTo, Time::FromLocal(2026, 12, 9));
    EXPECT_EQ(filter.m_strLogFile, "/home/ann/backup.log");
    // Handed a start time by the program: that exact second.
    EXPECT_EQ(MakeLogFilter(selection, false, now, "").m_timeFrom, Time::FromLocal(2026, 12, 8, 17, 45, 0));

    selection.m_nMode = LogTimeMode::LastMonths;
    selection.m_nLastMonths = 1;
    filter = MakeLogFilter(selection, true, now, "");
    EXPECT_EQ(filter.m_timeFrom, Time::FromLocal(2026, 11, 13, 15, 30, 20));

    // Across the change from summer time: N days are N x 24 hours.
    selection.m_nMode = LogTimeMode::LastDays;
    selection.m_nLastDays = 50;
    filter = MakeLogFilter(selection, true, now, "");
    EXPECT_EQ(filter.m_timeFrom, now - 50 * 86400);
    EXPECT_EQ(filter.m_timeTo, Time::FromLocal(2026, 12, 9));
}

TEST_F(LogFilterTest, OpeningOnALogResetsTheChoice) {
    CZkLogSelection selection = CZkLogSelection::Defaults(now);
    selection.m_bError = false;
    selection.m_strProject = "Docs";
    selection.ResetForLog(nullptr, now);
    EXPECT_TRUE(selection.m_bError && selection.m_bWarning && selection.m_bGeneral);
    EXPECT_EQ(selection.m_strProject, "");
    EXPECT_EQ(selection.m_nMode, LogTimeMode::LastDays);
    EXPECT_EQ(selection.m_nLastDays, 7);
    EXPECT_EQ(MakeLogFilter(selection, false, now, "").m_timeFrom, now - 7 * 86400);

    const Time start = Time::FromLocal(2026, 12, 13, 3, 0, 7);
    selection.ResetForLog(&start, now);
    EXPECT_EQ(selection.m_nMode, LogTimeMode::Between);
    const CZkLogFilter filter = MakeLogFilter(selection, false, now, "");
    EXPECT_EQ(filter.m_timeFrom, start);
    EXPECT_EQ(filter.m_timeTo, Time::FromLocal(2026, 12, 14));
}

TEST_F(LogFilterTest, SummaryTexts) {
    const auto summary = [&](LogTimeMode mode, bool error, bool warning, bool general, std::string project) {
        CZkLogSelection selection = CZkLogSelection::Defaults(now);
        selection.m_nMode = mode;
        selection.m_nLastDays = 5;
        selection.m_nLastMonths = 2;
        selection.m_timeFrom = Time::FromLocal(2026, 12, 1, 8, 0, 0);
        selection.m_bError = error;
        selection.m_bWarning = warning;
        selection.m_bGeneral = general;
        selection.m_strProject = std::move(project);
        return LogFilterSummary(MakeLogFilter(selection, true, now, ""));
    };
    EXPECT_EQ(summary(LogTimeMode::All, true, true, true, ""), "All messages");
    EXPECT_EQ(summary(LogTimeMode::LastDays, true, true, false, "P"), "Last 5 day(s); Project 'P'; Mensajes: Error , Atención");
    EXPECT_EQ(summary(LogTimeMode::LastMonths, false, false, true, ""), "Last 2 month(s); Mensajes: General");
    // The dates in the user's order (here month first), as the list beside the summary shows them.
    {
        testsupport::EnvGuard locale("LC_ALL", "C");
        EXPECT_EQ(summary(LogTimeMode::Between, true, false, true, ""), "From 12/01/26 to 12/13/26; Mensajes: Error , General");
    }
    // No type chosen: every type.
    EXPECT_EQ(summary(LogTimeMode::All, false, false, false, "Docs"), "Project 'Docs'; All messages");
}

}  // namespace
