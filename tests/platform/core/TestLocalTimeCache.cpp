#include <ctime>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/LocalTimeCache.h"
#include "tests/support/LocaleAndZone.h"

using platform::LocalTimeCache;
using platform::Time;

namespace {

int64_t ByMktime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{.tm_sec = second, .tm_min = minute, .tm_hour = hour, .tm_mday = day, .tm_mon = month - 1,
               .tm_year = year - 1900, .tm_wday = 0, .tm_yday = 0, .tm_isdst = -1, .tm_gmtoff = 0, .tm_zone = nullptr};
    return static_cast<int64_t>(std::mktime(&tm));
}

bool HaveZone(const char* name) { return access(("/usr/share/zoneinfo/" + std::string(name)).c_str(), R_OK) == 0; }

}  // namespace

// Every hour of a year, and every ten minutes of the months in which these zones change their
// offset (by an hour, by half an hour, at midnight, never, with leap seconds), through one cache:
// the first time of each day learns the day, the others use what it learnt. Each must be the
// instant the C library's mktime gives.
TEST(LocalTimeCache, EveryHourOfAYearMatchesTheCLibrary) {
    struct Zone { const char* name; int year; };
    const Zone zones[] = {{"Europe/Madrid", 2024},       {"America/New_York", 2023}, {"Australia/Lord_Howe", 2023},
                          {"America/Santiago", 2022},    {"Asia/Kolkata", 2024},     {"UTC", 2024},
                          {"right/Europe/Madrid", 2024}};
    for (const Zone& zone : zones) {
        if (!HaveZone(zone.name))
            continue;
        testsupport::TimeZoneGuard guard(zone.name);
        LocalTimeCache cache;
        int compared = 0;
        // Twice over: the second pass finds every day learnt already.
        for (int pass = 0; pass < 2; ++pass) {
            for (int month = 1; month <= 12; ++month) {
                for (int day = 1; day <= 31; ++day) {  // the 31st of a shorter month counts on, as in mktime
                    const bool dense = month == 3 || month == 4 || month == 9 || month == 10 || month == 11;
                    for (int minutes = 0; minutes < 24 * 60; minutes += dense ? 10 : 60) {
                        const int hour = minutes / 60;
                        const int minute = minutes % 60;
                        const int second = dense ? 17 : 59;
                        const Time ours = cache.FromLocal(zone.year, month, day, hour, minute, second);
                        ASSERT_EQ(ours.Seconds(), ByMktime(zone.year, month, day, hour, minute, second))
                            << zone.name << " " << zone.year << "-" << month << "-" << day << " " << hour << ":"
                            << minute << ":" << second << " pass " << pass;
                        ++compared;
                    }
                }
            }
        }
        EXPECT_GT(compared, 20000) << zone.name;
    }
}

// Fields that mktime normalises, days before 1970, and days that share the cache's place (the
// cache holds 16384 days) asked in turn, in a zone with daylight saving.
class LocalTimeCacheEdges : public testsupport::MadridTimeTest {};

TEST_F(LocalTimeCacheEdges, NormalisedFieldsOldDaysAndDaysSharingAPlace) {
    struct Case { int y, mo, d, h, mi, s; };
    const Case cases[] = {
        {2005, 2, 31, 0, 0, 0},      // 3 March
        {2005, 1, 1, 25, 0, 0},      // 01:00 the next day
        {2024, 3, 31, 2, 30, 0},     // skipped by the change to summer time
        {2024, 10, 27, 2, 30, 0},    // shown twice at the change back
        {2024, 3, 30, 23, 59, 60},   // a 60th second runs into the day of the change
        {2024, 12, 31, 23, 60, 0},   // into the next year
        {1969, 12, 31, 23, 59, 59},  // the day before 1970
        {1950, 6, 15, 12, 0, 0},
        {1900, 1, 1, 0, 0, 0},
        {2024, 6, 1, 12, 0, 0},
        {2024 - 45, 6, 1, 12, 0, 0},  // about 16384 days earlier
        {2024 + 45, 6, 1, 12, 0, 0},
        {1979, 10, 28, 2, 30, 0},
        {2024, 7, 14, -1, 0, 0},
    };
    LocalTimeCache cache;
    for (int pass = 0; pass < 3; ++pass) {
        for (const Case& c : cases) {
            EXPECT_EQ(cache.FromLocal(c.y, c.mo, c.d, c.h, c.mi, c.s), Time::FromLocal(c.y, c.mo, c.d, c.h, c.mi, c.s))
                << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
        }
    }
    // Days exactly one cache size apart, asked in turn, each replacing the other.
    const Time first = Time::FromLocal(2024, 3, 31, 12, 0, 0);
    for (int i = 0; i < 4; ++i) {
        for (const int64_t shift : {int64_t{0}, int64_t{16384}, int64_t{-16384}}) {
            const platform::LocalFields f = (first + shift * 86400).Breakdown();
            EXPECT_EQ(cache.FromLocal(f.year, f.month, f.day, f.hour, f.minute, f.second),
                      Time::FromLocal(f.year, f.month, f.day, f.hour, f.minute, f.second))
                << f.year << "-" << f.month << "-" << f.day;
        }
    }
}

// The cached breakdown gives every field Time::Breakdown gives, for every seven minutes of two
// years in zones that change their offset by an hour, by half an hour, at midnight, never, and
// with leap seconds, and for times around 1900, 1970 and 9999 and beyond them.
TEST(LocalTimeCache, BreakdownMatchesTheCLibraryEverywhere) {
    const auto same = [](const platform::LocalFields& a, const platform::LocalFields& b) {
        return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
               a.second == b.second && a.dayOfWeek == b.dayOfWeek && a.dayOfYear == b.dayOfYear;
    };
    const auto text = [](const platform::LocalFields& f) {
        return std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day) + " " +
               std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" + std::to_string(f.second) + " wd" +
               std::to_string(f.dayOfWeek) + " yd" + std::to_string(f.dayOfYear);
    };
    const char* zones[] = {"Europe/Madrid", "America/New_York", "Australia/Lord_Howe", "America/Santiago",
                           "Asia/Kolkata",  "UTC",              "right/Europe/Madrid"};
    const int64_t edges[] = {-2208988800 - 86400 * 2, -2208988800, -2208988800 + 3600, -86400, -1, 0, 1,
                             253402300799 - 3600,     253402300799, 253402300799 + 86400 * 2};
    for (const char* zone : zones) {
        if (!HaveZone(zone))
            continue;
        testsupport::TimeZoneGuard guard(zone);
        LocalTimeCache cache;
        const int64_t from = Time::FromLocal(2023, 1, 1).Seconds();
        int compared = 0;
        for (int64_t t = from; t < from + 2 * 366 * 86400; t += 7 * 60 + 13) {
            const Time time(t);
            ASSERT_TRUE(same(cache.Breakdown(time), time.Breakdown()))
                << zone << " at " << t << ": " << text(cache.Breakdown(time)) << " against " << text(time.Breakdown());
            ++compared;
        }
        EXPECT_GT(compared, 140000) << zone;
        for (const int64_t t : edges) {
            const Time time(t);
            EXPECT_TRUE(same(cache.Breakdown(time), time.Breakdown()))
                << zone << " at " << t << ": " << text(cache.Breakdown(time)) << " against " << text(time.Breakdown());
        }
    }
}
