#include "projects/project/CBkScheduleItem.h"

#include <gtest/gtest.h>

#include "platform/core/Time.h"

TEST(CBkScheduleItem, StoredLineTable) {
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
        {"08:30;3;0;13;1999;0;;0;1;0;;", "08:30", 3, 1, 12, 2000, 0, "", 0, true, 0, 0, ""},
        {"10:00;9;5;;;0;;1;0;77;;", "10:00", 0, 1, 7, 2026, 0, "", 1, false, 77, 0, ""},
        {"23:59;0;127;4;2010;1;Daily;0;1;5;1;/usr/bin/notify-send done", "23:59", 0, 127, 7, 2026, 1, "Daily", 0, true,
         5, 1, "/usr/bin/notify-send done"},
        {"07:05;1;40;0;0;0;;2;1;6;0;ignored", "07:05", 1, 31, 7, 2026, 0, "", 0, true, 6, 0, "ignored"},
        {"07:05;1;-3;;;0;;-1;x;6", "07:05", 1, 0, 7, 2026, 0, "", -1, true, 6, 0, ""},
        {"06:00;2;0;0", "06:00", 2, 0, 1, 2026, 0, "", 0, true, 0, 0, ""},
        {"06:00;3;31;2;2040;0;;1;0;8;1;", "06:00", 3, 31, 2, 2037, 0, "", 1, false, 8, 1, ""},
        {"06:00;4;3;3;3", "06:00", 0, 1, 7, 2026, 0, "", 0, true, 0, 0, ""},
        {"", "00:00", 0, 0, 7, 2026, 0, "", 0, true, 0, 0, ""},
        // A ";" inside a text shifts every later field: the reason such texts are refused.
        {"09:00;0;1;1;2000;1;a;b;0;1;9;1;cmd", "09:00", 0, 1, 7, 2026, 1, "a", 0, false, 1, 9, "1"},
    };
    // The stored numbers each field reads as.
    for (const auto& c : cases) {
        CBkScheduleItem item;
        item.FromLine(c.line, now);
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

TEST(CBkScheduleItem, LineRoundTrip) {
    CBkScheduleItem item;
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
    EXPECT_EQ(line, "21:07;3;9;11;2031;1;Weekly docs;1;0;1765500000;1;/usr/local/bin/after-backup --quiet");

    CBkScheduleItem back;
    back.FromLine(line, platform::Time::Now());
    EXPECT_EQ(back.ToLine(), line);
}

TEST(CBkScheduleItem, TextsThatWouldBreakTheLineAreRefused) {
    CBkScheduleItem item;
    ASSERT_TRUE(item.SetRunAfterCommand("backup-done"));
    const platform::Status separator = item.SetRunAfterCommand("sync; poweroff");
    EXPECT_FALSE(separator);
    EXPECT_EQ(separator.GetError().Text(), "El comando \"sync; poweroff\" no debe contener \";\"");
    const platform::Status lineBreak = item.SetRunAfterCommand("a\r\nb");
    EXPECT_EQ(lineBreak.GetError().Text(), "El comando \"a\r\nb\" no debe contener saltos de línea");
    EXPECT_EQ(item.GetRunAfterCommand(), "backup-done");

    const platform::Status wait = item.SetWaitProject("A;B");
    EXPECT_FALSE(wait);
    EXPECT_EQ(wait.GetError().Text(), "El nombre del proyecto a esperar \"A;B\" no debe contener \";\"");
    EXPECT_EQ(item.GetWaitProject(), "");
}
