// A log line read back into time, type, source and text: what the writer writes, what old versions
// and crashes left in logs, and the filter's type, time and project tests.

#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "shell/logview/CZkLogViewThread.h"
#include "tests/support/LocaleAndZone.h"

namespace {

using Filter = CZkLogFilter;

// Builds the filter for one case by switching the three kinds of line; the time mode and range
// keep their defaults. An empty project sets no project condition: a "#E#PRJ#Docs#" line passes
// with {} or "Docs" and is refused with "Mail" or "docs".
Filter Types(bool error, bool warning, bool general, std::string project = {}) {
    Filter filter;
    filter.m_bError = error;
    filter.m_bWarning = warning;
    filter.m_bGeneral = general;
    filter.m_strProject = std::move(project);
    return filter;
}

// One row of the table below: a raw line, the filter it meets and what must come back. Rows are
// filled by position, so the order of the fields matters.
struct LineCase {
    const char* name;
    std::string line;
    Filter filter;
    // What ParseLine returns: 1 when the line is read and selected, 0 when it is read but the
    // filter leaves it out. Damaged lines, which give -1, have a test of their own.
    int result;
    // This and the two fields after it are compared only when result is 1; in a row with 0 they
    // are mere fillers.
    LogMsgType type;
    std::string source;
    std::string text;
};

// Stamps in a log carry no zone, and the expected times are built with FromLocal, so these tests
// depend on the local time zone in force.
class ParseLineTest : public testsupport::MadridTimeTest {};

TEST_F(ParseLineTest, ReadsEveryKindOfLineFromItsKnownPlaces) {
    const Filter all = Types(true, true, true);
    // Every row must begin with the stamp 08/12/2026 10:15:00, since the loop compares all of them
    // with one time. In the escapes row the C++ literal doubles its backslashes: the log line
    // holds a backslash and an n, and the expected text a real line feed.
    const LineCase cases[] = {
        {"project error", "08/12/2026 10:15:00  #E#PRJ#Docs#Disk full", all, 1, LogMsgType::Error, "PRJ 'Docs'", "Disk full"},
        {"project error, project chosen", "08/12/2026 10:15:00  #E#PRJ#Docs#Disk full", Types(true, false, false, "Docs"),
         1, LogMsgType::Error, "PRJ 'Docs'", "Disk full"},
        {"another project chosen", "08/12/2026 10:15:00  #E#PRJ#Docs#Disk full", Types(true, true, true, "Mail"), 0,
         LogMsgType::Error, "", ""},
        {"project names compare exactly", "08/12/2026 10:15:00  #E#PRJ#Docs#Disk full", Types(true, true, true, "docs"),
         0, LogMsgType::Error, "", ""},
        {"errors not chosen", "08/12/2026 10:15:00  #E#PRJ#Docs#Disk full", Types(false, true, true), 0,
         LogMsgType::Error, "", ""},
        {"general line passes any project", "08/12/2026 10:15:00  #N#Start loading CFG settings",
         Types(true, true, true, "Docs"), 1, LogMsgType::General, "General", "Start loading CFG settings"},
        {"warning", "08/12/2026 10:15:00  #W#PRJ#Docs#Low space", Types(false, true, false), 1, LogMsgType::Warning,
         "PRJ 'Docs'", "Low space"},
        {"D counts as general", "08/12/2026 10:15:00  #D#PRJ#Docs#Copied a.txt", Types(false, false, true), 1,
         LogMsgType::General, "PRJ 'Docs'", "Copied a.txt"},
        {"D not chosen with general off", "08/12/2026 10:15:00  #D#PRJ#Docs#Copied a.txt", Types(true, true, false), 0,
         LogMsgType::General, "", ""},
        {"separator", "08/12/2026 10:15:00  ==============================", all, 1, LogMsgType::General, "General",
         "=============================="},
        {"message keeps its own #", "08/12/2026 10:15:00  #N#PRJ#Docs#Copied #3 of 10", all, 1, LogMsgType::General,
         "PRJ 'Docs'", "Copied #3 of 10"},
        {"general message keeps its own #", "08/12/2026 10:15:00  #W#Drive #2 missing", all, 1, LogMsgType::Warning,
         "General", "Drive #2 missing"},
        // A header that happens to hold '#' is not a typed line: it stays whole.
        {"untyped text with #", "08/12/2026 10:15:00  QuentoBackup 3.1 build #45", all, 1, LogMsgType::General,
         "General", "QuentoBackup 3.1 build #45"},
        {"project line without message", "08/12/2026 10:15:00  #N#PRJ#Docs", all, 1, LogMsgType::General, "PRJ 'Docs'",
         ""},
        {"typed line without message", "08/12/2026 10:15:00  #N#", all, 1, LogMsgType::General, "General", ""},
        {"escapes undone", "08/12/2026 10:15:00  #W#PRJ#Docs#Skipped a\\nb.txt in C:\\\\x and \\xFF", all, 1,
         LogMsgType::Warning, "PRJ 'Docs'", "Skipped a\nb.txt in C:\\x and \xFF"},
        // Old lines of projects whose names held '#' (since refused): the name is read from the line
        // alone, whatever projects exist now; a message keeps its own '#'.
        {"old name with #", "08/12/2026 10:15:00  #E#PRJ#Fotos#2#Disk full", all, 1, LogMsgType::Error,
         "PRJ 'Fotos#2'", "Disk full"},
        {"old name with # and a blank", "08/12/2026 10:15:00  #N#PRJ#Copia #2#Project started", all, 1,
         LogMsgType::General, "PRJ 'Copia #2'", "Project started"},
        {"old name with two #", "08/12/2026 10:15:00  #N#PRJ#C#Sharp#3#Resume", all, 1, LogMsgType::General,
         "PRJ 'C#Sharp#3'", "Resume"},
        {"old name with #, message with #", "08/12/2026 10:15:00  #E#PRJ#Fotos#2#Disk #1 full", all, 1,
         LogMsgType::Error, "PRJ 'Fotos#2'", "Disk #1 full"},
        {"old name with # chosen", "08/12/2026 10:15:00  #E#PRJ#Fotos#2#Disk #1 full", Types(true, true, true, "Fotos#2"),
         1, LogMsgType::Error, "PRJ 'Fotos#2'", "Disk #1 full"},
        {"another project's line beside a # name", "08/12/2026 10:15:00  #E#PRJ#Fotos#Disk full",
         Types(true, true, true, "Fotos#2"), 0, LogMsgType::Error, "", ""},
        {"message with a path holding #", "08/12/2026 10:15:00  #W#PRJ#Docs#/home/ana/C#/x.cs#1 is open", all, 1,
         LogMsgType::Warning, "PRJ 'Docs'", "/home/ana/C#/x.cs#1 is open"},
        // Bytes that are not UTF-8 (a name logged before escaping) stay as they were.
        {"non-UTF-8 text", "08/12/2026 10:15:00  #N#PRJ#Docs#Copied caf\xE9.txt", all, 1, LogMsgType::General,
         "PRJ 'Docs'", "Copied caf\xE9.txt"},
        // A crash left a line without its end; the next line was glued to it. Nothing is lost.
        {"glued lines", "08/12/2026 10:15:00  #N#PRJ#Docs#Copied a.t08/12/2026 10:16:00  #E#PRJ#Docs#Disk full", all, 1,
         LogMsgType::General, "PRJ 'Docs'", "Copied a.t08/12/2026 10:16:00  #E#PRJ#Docs#Disk full"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh message for each row, so that nothing left by the line before can satisfy the
        // checks.
        CZkLogMsg msg;
        // A wrong result ends the whole test here, as the fields would then mean little; the
        // checks after it let the remaining rows run.
        ASSERT_EQ(CZkLogViewThread::ParseLine(c.line, c.filter, msg), c.result);
        EXPECT_FALSE(msg.m_bDamaged);
        // The stamp is day first: 08/12 is 8 December, not 12 August. The time is checked before
        // refused rows are skipped, so ParseLine must fill it in even when it returns 0. For the
        // glued lines it is the first stamp that counts, 10:15 and not 10:16.
        EXPECT_EQ(msg.m_time, platform::Time::FromLocal(2026, 12, 8, 10, 15, 0));
        if (c.result != 1)
            continue;
        EXPECT_EQ(msg.m_nType, c.type);
        EXPECT_EQ(msg.m_strSource, c.source);
        EXPECT_EQ(msg.m_strText, c.text);
    }
}

TEST_F(ParseLineTest, ALineWithoutAValidStampIsDamagedAndKeptWhole) {
    // Two literals are split after a hex escape because C++ takes as many hex digits as follow it:
    // unsplit, \xE9 would swallow the 10 of the hour, and \xFE the 08 of the day.
    const std::string damaged[] = {
        "8/12/2026 10:15:00  #E#PRJ#Docs#Disk full",  // no leading zero
        "08/12/2026 10:15",                           // shorter than a stamp
        "",
        "2026 10:15:00  #E#PRJ#Docs#Disk full",  // the head cut off (a torn line)
        "32/12/2026 10:15:00  #N#x",             // no such day
        "08/12/2026\xE9" "10:15:00  #N#x",       // a byte that is no part of a stamp
        "\xFF\xFE" "08/12/2026 10:15:00  #N#x",
    };
    for (const std::string& line : damaged) {
        SCOPED_TRACE(line);
        CZkLogMsg msg;
        // All three kinds are chosen, so the filter has no reason to refuse the line: -1 can come
        // only from its stamp. The empty line counts as damaged too.
        EXPECT_EQ(CZkLogViewThread::ParseLine(line, Types(true, true, true), msg), -1);
        EXPECT_TRUE(msg.m_bDamaged);
        EXPECT_EQ(msg.m_nType, LogMsgType::General);
        // ParseLine itself leaves the source empty; the label CZkLogMsg::kDamagedSource is
        // expected on the lines the search shows.
        EXPECT_EQ(msg.m_strSource, "");
        EXPECT_EQ(msg.m_strText, line);
    }
}

// Between includes both its ends: 09/12/2026 00:00:00 passes and one second later does not.
// LastDays has only a lower limit, so a line of 2030 passes although m_timeTo is set to 2026. All
// looks at neither limit, and LastMonths is tried just at its lower limit, which is included.
TEST_F(ParseLineTest, TheTimeTestFollowsTheMode) {
    const platform::Time from = platform::Time::FromLocal(2026, 12, 8, 0, 0, 0);
    const platform::Time to = platform::Time::FromLocal(2026, 12, 9, 0, 0, 0);
    const struct {
        LogTimeMode mode;
        const char* stamp;
        int result;
    } cases[] = {
        {LogTimeMode::All, "01/01/2001 00:00:00", 1},
        {LogTimeMode::Between, "07/12/2026 23:59:59", 0},
        {LogTimeMode::Between, "08/12/2026 00:00:00", 1},
        {LogTimeMode::Between, "09/12/2026 00:00:00", 1},
        {LogTimeMode::Between, "09/12/2026 00:00:01", 0},
        {LogTimeMode::LastDays, "07/12/2026 23:59:59", 0},
        {LogTimeMode::LastDays, "31/12/2030 10:00:00", 1},
        {LogTimeMode::LastMonths, "08/12/2026 00:00:00", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        Filter filter = Types(true, true, true);
        filter.m_nMode = c.mode;
        filter.m_timeFrom = from;
        // Both limits are set in every mode, so the rows also show which of them a mode ignores.
        filter.m_timeTo = to;
        CZkLogMsg msg;
        // Two blanks part the stamp from the rest, as in the other lines here. The general line
        // "#N#x" passes the kind and project tests, which leaves the time alone to decide the
        // result.
        EXPECT_EQ(CZkLogViewThread::ParseLine(std::string(c.stamp) + "  #N#x", filter, msg), c.result);
    }
}

}  // namespace
