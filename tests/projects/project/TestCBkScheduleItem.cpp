/*
 * Checks how a schedule entry is read from and written to one line of text with ";" between its
 * fields. Tables feed FromLine with stored lines and compare either the fields it fills in or the
 * exact Spanish refusal. The later tests go the other way, filling an entry, writing it with
 * ToLine and reading it back, and confirm that the text setters refuse what the line format could
 * not hold.
 */
#include "projects/project/CBkScheduleItem.h"

#include <gtest/gtest.h>

#include "platform/core/Time.h"

TEST(CBkScheduleItem, StoredLineTable) {
    // A fixed moment is needed because some kinds take missing date parts from it rather than from
    // the line. The line "23:59;0;127;4;2010;..." must read as month 7 and year 2026, and the kind
    // 2 line with month 2 and year 1999 keeps its month but gets 2026. Kind 3 keeps both as
    // stored. With the real clock these expectations would fail as time passed.
    const platform::Time now = platform::Time::FromLocal(2026, 7, 15, 12, 0, 0);
    const struct {
        const char* line;
        const char* time;
        int kind, day, month, year, waitKind;
        const char* waitProject;
        int backupType;
        bool enabled;
        int id, runAfterKind;
        const char* command;
    } cases[] = {
        {"08:30;3;1;12;2000;0;;0;1;0;;", "08:30", 3, 1, 12, 2000, 0, "", 0, true, 0, 0, ""},
        {"23:59;0;127;4;2010;1;Daily;0;1;5;1;/usr/bin/notify-send done", "23:59", 0, 127, 7, 2026, 1, "Daily", 0, true,
         5, 1, "/usr/bin/notify-send done"},
        {"07:05;1;0;7;2026;0;;1;0;6;0;ignored", "07:05", 1, 0, 7, 2026, 0, "", 1, false, 6, 0, "ignored"},
        {"00:00;2;31;2;1999;0;;0;1;2147483647;1;", "00:00", 2, 31, 2, 2026, 0, "", 0, true, 2147483647, 1, ""},
        // Older lines end before the id, or before the command after the run.
        {"06:00;2;0;12;2026;0;;0;1", "06:00", 2, 0, 12, 2026, 0, "", 0, true, 0, 0, ""},
        {"06:00;3;31;2;2037;0;;1;0;8", "06:00", 3, 31, 2, 2037, 0, "", 1, false, 8, 0, ""},
        // Any year the date editor offers, past ones too for an entry that is off.
        {"06:00;3;5;6;2040;0;;0;1;8;0;", "06:00", 3, 5, 6, 2040, 0, "", 0, true, 8, 0, ""},
        {"06:00;3;5;6;1999;0;;0;0;8;0;", "06:00", 3, 5, 6, 1999, 0, "", 0, false, 8, 0, ""},
    };
    // The stored numbers each field reads as.
    for (const auto& c : cases) {
        // A fresh entry per line, so a field that FromLine left alone shows its default and not
        // the value of the previous case.
        CBkScheduleItem item;
        EXPECT_TRUE(item.FromLine(c.line, now)) << c.line;
        // Only hours and minutes are compared, as the line stores no date for the time.
        EXPECT_EQ(item.Time.Format("%H:%M"), c.time) << c.line;
        EXPECT_EQ(static_cast<int>(item.Kind), c.kind) << c.line;
        EXPECT_EQ(item.Day, c.day) << c.line;
        EXPECT_EQ(item.Month, c.month) << c.line;
        EXPECT_EQ(item.Year, c.year) << c.line;
        EXPECT_EQ(static_cast<int>(item.WaitKind), c.waitKind) << c.line;
        EXPECT_EQ(item.GetWaitProject(), c.waitProject) << c.line;
        EXPECT_EQ(static_cast<int>(item.BackupType), c.backupType) << c.line;
        EXPECT_EQ(item.Enabled, c.enabled) << c.line;
        EXPECT_EQ(item.Id, c.id) << c.line;
        EXPECT_EQ(static_cast<int>(item.RunAfterKind), c.runAfterKind) << c.line;
        EXPECT_EQ(item.GetRunAfterCommand(), c.command) << c.line;
    }
}

// Each line but those with a wrong field count has one bad field, so the message must name its
// position, counted from 1, and quote its text. The range of the day depends on the kind: 128 is
// refused for kind 0, where 127 is taken, 40 for kind 1, and 0 for kind 3, though kind 1 takes 0.
// An empty month is refused even for kind 0, which does not use the stored one.
TEST(CBkScheduleItem, DamagedLinesAreRefusedNamingTheField) {
    const struct {
        const char* line;
        const char* what;
    } cases[] = {
        {"22:15;semanal;1;1;2000;0;;0;1;5;0;", "el campo 2 (\"semanal\") no es un número"},
        {"25:99;0;1;1;2000;0;;0;1;5;0;", "el campo 1 (\"25:99\") no es una hora (HH:MM)"},
        {"7:05;0;1;1;2000;0;;0;1;5;0;", "el campo 1 (\"7:05\") no es una hora (HH:MM)"},
        {"22:15;3", "tiene 2 campos y deben ser 9 a 12"},
        {"", "tiene 0 campos y deben ser 9 a 12"},
        // A ";" inside a text shifts every later field: the reason such texts are refused.
        {"09:00;0;1;1;2000;1;a;b;0;1;9;1;cmd", "tiene 13 campos y deben ser 9 a 12"},
        {"06:00;4;3;3;2026;0;;0;1;5;0;", "el campo 2 (\"4\") está fuera de su rango"},
        {"06:00;0;128;3;2026;0;;0;1;5;0;", "el campo 3 (\"128\") está fuera de su rango"},
        {"07:05;1;40;7;2026;0;;0;1;5;0;", "el campo 3 (\"40\") está fuera de su rango"},
        {"08:30;3;0;12;2000;0;;0;1;5;0;", "el campo 3 (\"0\") está fuera de su rango"},
        {"08:30;2;1;13;2000;0;;0;1;5;0;", "el campo 4 (\"13\") está fuera de su rango"},
        {"08:30;3;1;12;10000;0;;0;1;5;0;", "el campo 5 (\"10000\") está fuera de su rango"},
        {"08:30;3;1;12;0;0;;0;1;5;0;", "el campo 5 (\"0\") está fuera de su rango"},
        {"10:00;0;1;;;0;;0;1;5;0;", "el campo 4 (\"\") no es un número"},
        {"10:00;0;1;1;2000;2;;0;1;5;0;", "el campo 6 (\"2\") está fuera de su rango"},
        {"07:05;1;0;7;2026;0;;2;1;6;0;", "el campo 8 (\"2\") está fuera de su rango"},
        {"07:05;1;0;7;2026;0;;0;x;6;0;", "el campo 9 (\"x\") no es un número"},
        {"07:05;1;0;7;2026;0;;0;1;-6;0;", "el campo 10 (\"-6\") está fuera de su rango"},
        {"07:05;1;0;7;2026;0;;0;1;6x;0;", "el campo 10 (\"6x\") no es un número"},
        {"07:05;1;0;7;2026;0;;0;1;6;3;", "el campo 11 (\"3\") está fuera de su rango"},
    };
    for (const auto& c : cases) {
        CBkScheduleItem item;
        // The current time will do here, since no expected message depends on the date.
        const platform::Status read = item.FromLine(c.line, platform::Time::Now());
        EXPECT_FALSE(read) << c.line;
        EXPECT_EQ(read.GetError().Reason(), std::string("no se puede leer: ") + c.what) << c.line;
    }
}

TEST(CBkScheduleItem, LineRoundTrip) {
    CBkScheduleItem item;
    // The date given here is arbitrary: only 21:07 reaches the line.
    item.Time = platform::Time::FromLocal(2001, 1, 1, 21, 7);
    item.Kind = projects::ScheduleKind::OnDate;
    item.Day = 9;
    item.Month = 11;
    item.Year = 2031;
    item.WaitKind = projects::ScheduleWait::ForProject;
    ASSERT_TRUE(item.SetWaitProject("Weekly docs"));
    item.BackupType = projects::ScheduleBackup::Full;
    item.Enabled = false;
    item.Id = 1765500000;
    item.RunAfterKind = projects::ScheduleRunAfter::Command;
    ASSERT_TRUE(item.SetRunAfterCommand("/usr/local/bin/after-backup --quiet"));
    const std::string line = item.ToLine();
    // The literal text pins the order of the fields and the stored numbers. Comparing two ToLine
    // results alone would miss a mistake that reading and writing share.
    EXPECT_EQ(line, "21:07;3;9;11;2031;1;Weekly docs;1;0;1765500000;1;/usr/local/bin/after-backup --quiet");

    CBkScheduleItem back;
    // OnDate is stored as 3, a kind that keeps its own month and year, so the current time cannot
    // change the result.
    EXPECT_TRUE(back.FromLine(line, platform::Time::Now()));
    EXPECT_EQ(back.ToLine(), line);
}

TEST(CBkScheduleItem, TextsThatWouldBreakTheLineAreRefused) {
    CBkScheduleItem item;
    ASSERT_TRUE(item.SetRunAfterCommand("backup-done"));
    // The command is the last of 12 fields, so this ";" would make 13, which FromLine refuses.
    const platform::Status separator = item.SetRunAfterCommand("sync; poweroff");
    EXPECT_FALSE(separator);
    EXPECT_EQ(separator.GetError().Text(), "El comando \"sync; poweroff\" no debe contener \";\"");
    const platform::Status lineBreak = item.SetRunAfterCommand("a\r\nb");
    EXPECT_EQ(lineBreak.GetError().Text(), "El comando \"a\r\nb\" no debe contener saltos de línea");
    // A refused text leaves the earlier command in place, after both refusals.
    EXPECT_EQ(item.GetRunAfterCommand(), "backup-done");

    const platform::Status wait = item.SetWaitProject("A;B");
    EXPECT_FALSE(wait);
    EXPECT_EQ(wait.GetError().Text(), "El nombre del proyecto a esperar \"A;B\" no debe contener \";\"");
    EXPECT_EQ(item.GetWaitProject(), "");
}
