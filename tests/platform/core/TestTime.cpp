#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/Time.h"
#include "tests/support/LocaleAndZone.h"

using namespace platform;

// A fixed zone with daylight saving, whatever the host's zone.
using TimeTest = testsupport::MadridTimeTest;

TEST_F(TimeTest, EmptyTimeIsMidnightOfTheFirstOfJanuary2000Local) {
    const Time empty = Time::Empty();
    EXPECT_EQ(empty.Seconds(), 946681200);  // 1999-12-31 23:00:00 UTC
    EXPECT_EQ(empty.ToStoredText(), "01/01/2000 00:00:00");
}

TEST_F(TimeTest, LocalFieldsRoundTripAcrossDaylightSaving) {
    struct Case { int y, mo, d, h, mi, s; const char* text; };
    const Case cases[] = {
        {2006, 3, 5, 9, 5, 0, "05/03/2006 09:05:00"},
        {2024, 7, 14, 23, 59, 59, "14/07/2024 23:59:59"},  // summer time
        {2024, 2, 29, 12, 0, 0, "29/02/2024 12:00:00"},
    };
    for (const Case& c : cases) {
        const Time t = Time::FromLocal(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(t.IsValid());
        EXPECT_EQ(t.ToStoredText(), c.text);
        const LocalFields f = t.Breakdown();
        EXPECT_EQ(f.year, c.y);
        EXPECT_EQ(f.month, c.mo);
        EXPECT_EQ(f.day, c.d);
        EXPECT_EQ(f.hour, c.h);
    }
    EXPECT_EQ(Time::FromLocal(2024, 7, 1) - Time::FromLocal(2024, 6, 30), 86400);
}

TEST_F(TimeTest, OutOfRangeFieldsAreNormalised) {
    EXPECT_EQ(Time::FromLocal(2005, 2, 31).ToStoredText(), "03/03/2005 00:00:00");
    EXPECT_EQ(Time::FromLocal(2005, 1, 1, 25, 0, 0).ToStoredText(), "02/01/2005 01:00:00");
}

TEST_F(TimeTest, OneSecondBeforeTheEpochIsAValidTime) {
    EXPECT_TRUE(Time::FromLocal(1970, 1, 1, 0, 59, 59).IsValid());  // -1 in UTC
}

// 02:30 on 26 October 2025 happens twice in Madrid, at 00:30 UTC (summer time) and at 01:30 UTC: the
// two read alike, and whichever a stored "26/10/2025 02:30:00" is read back as matches both. Times an
// hour apart elsewhere, and the hour the clock skips in spring, read apart.
TEST_F(TimeTest, TheTwoInstantsOfTheRepeatedHourReadTheSameOnTheClock) {
    const Time summer(1761438600);  // 00:30 UTC
    const Time winter(1761442200);  // 01:30 UTC
    ASSERT_EQ(summer.ToStoredText(), "26/10/2025 02:30:00");
    ASSERT_EQ(winter.ToStoredText(), "26/10/2025 02:30:00");
    const Time stored = Time::FromLocal(2025, 10, 26, 2, 30, 0);
    ASSERT_TRUE(stored == summer || stored == winter);
    struct Case {
        Time a, b;
        bool same;
    };
    const Case cases[] = {
        {summer, winter, true},
        {winter, summer, true},
        {summer, summer, true},
        {stored, summer, true},
        {stored, winter, true},
        {summer + 1, winter, false},
        {winter + 3600, winter, false},                                   // 03:30 and 02:30 CET
        {Time(1743298200), Time(1743298200 - 3600), false},               // 30 March 2025, 03:30 CEST and 01:30 CET
        {Time(1761438600 + 86400), Time(1761442200 + 86400), false},      // a day later: an hour apart
        {Time(Time::kInvalid), summer, false},
        {Time(INT64_MAX), Time(-86400), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameOnLocalClock(c.a, c.b), c.same) << c.a.Seconds() << " " << c.b.Seconds();
}

// Local times turn into the instants the C library's mktime gives, in zones whose offsets change by
// an hour, by half an hour and never, every ten minutes over the months of the changes.
TEST(TimeZones, LocalTimesMatchTheCLibraryAroundEveryChangeOfOffset) {
    struct Zone { const char* name; int year; };
    const Zone zones[] = {{"Europe/Madrid", 2024}, {"Australia/Lord_Howe", 2023}, {"America/Santiago", 2022},
                          {"Asia/Kolkata", 2024}, {"UTC", 2024},
                          {"right/Europe/Madrid", 2024}};  // a zone that counts leap seconds
    for (const Zone& zone : zones) {
        if (access(("/usr/share/zoneinfo/" + std::string(zone.name)).c_str(), R_OK) != 0)
            continue;
        testsupport::TimeZoneGuard guard(zone.name);
        int compared = 0;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {  // the 31st of a shorter month counts on, as in mktime
                // Every day at a few times; the months in which these zones change in full.
                const bool dense = month == 3 || month == 4 || month == 9 || month == 10;
                for (int minutes = 0; minutes < 24 * 60; minutes += dense ? 10 : 7 * 60 + 13) {
                    std::tm tm{};
                    tm.tm_year = zone.year - 1900;
                    tm.tm_mon = month - 1;
                    tm.tm_mday = day;
                    tm.tm_hour = minutes / 60;
                    tm.tm_min = minutes % 60;
                    tm.tm_sec = 17;
                    tm.tm_isdst = -1;
                    const Time ours = Time::FromLocal(zone.year, month, day, minutes / 60, minutes % 60, 17);
                    const std::time_t theirs = std::mktime(&tm);
                    ASSERT_EQ(ours.Seconds(), static_cast<int64_t>(theirs))
                        << zone.name << " " << zone.year << "-" << month << "-" << day << " " << minutes / 60 << ":"
                        << minutes % 60;
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, 1000) << zone.name;
    }
}
