#include "common/TimeSizeSystem.h"

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/LocaleAndZone.h"

using platform::Time;
using testsupport::EnvGuard;
using testsupport::MadridTimeTest;
using testsupport::TimeZoneGuard;

namespace {

uint64_t FileTimeOf(int64_t secondsSince1970, int64_t extraUnits = 0) {
    return static_cast<uint64_t>(static_cast<int64_t>(common::kFileTimeOf1970) +
                                 secondsSince1970 * static_cast<int64_t>(common::kFileTimeUnitsPerSecond) + extraUnits);
}

}  // namespace

TEST(FileTime, UtcRoute) {
    struct Case {
        uint64_t fileTime;
        bool ok;
        int64_t seconds;
    } cases[] = {
        {common::kFileTimeOf1970, true, 0},
        {FileTimeOf(1), true, 1},
        {FileTimeOf(1, 9999999), true, 1},  // fractions are dropped
        {FileTimeOf(4102444800), true, 4102444800},  // 2100: beyond 32 bits
        {FileTimeOf(-1), true, -1},
        {FileTimeOf(0, -1), true, -1},  // rounded down, not towards 1970
        {0, true, -11644473600},
        {UINT64_MAX, false, 0},
    };
    for (const Case& c : cases) {
        int64_t seconds = 12345;
        EXPECT_EQ(common::FileTimeToUnixTimeUtc(c.fileTime, seconds), c.ok) << c.fileTime;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.fileTime;
            int64_t viaSwitch = 0;
            EXPECT_TRUE(common::FileTimeToUnixTime(c.fileTime, viaSwitch, true));
            EXPECT_EQ(viaSwitch, c.seconds);
        }
    }
}

using FileTimeLocalTest = MadridTimeTest;

TEST_F(FileTimeLocalTest, LocalRouteMatchesUtcOutsideTheRepeatedHour) {
    // Winter, summer, just after the spring change, and inside the hour that 25 October 2026 repeats
    // (02:30 CEST and 02:30 CET show the same wall clock; mktime picks one of them).
    const Time winter = Time::FromLocal(2026, 1, 15, 12, 0, 0);
    const Time summer = Time::FromLocal(2026, 7, 15, 12, 0, 0);
    const Time afterSpring = Time::FromLocal(2026, 3, 29, 3, 0, 0);
    for (const Time t : {winter, summer, afterSpring}) {
        int64_t seconds = 0;
        ASSERT_TRUE(common::FileTimeToUnixTime(FileTimeOf(t.Seconds(), 5), seconds, false)) << t.ToStoredText();
        EXPECT_EQ(seconds, t.Seconds()) << t.ToStoredText();
    }
    const int64_t firstPass = 1792888200;  // 2026-10-25 00:30:00 UTC = 02:30 CEST
    for (const int64_t utc : {firstPass, firstPass + 3600}) {
        int64_t seconds = 0;
        ASSERT_TRUE(common::FileTimeToUnixTime(FileTimeOf(utc), seconds, false));
        EXPECT_TRUE(seconds == firstPass || seconds == firstPass + 3600) << seconds;
    }
}

// File times come from catalogues and archives as well as from the disk: the largest ones must be
// refused (or converted) without the local offset overflowing the 64-bit sum.
TEST_F(FileTimeLocalTest, LocalRouteOfTheLargestFileTimesDoesNotOverflow) {
    for (const uint64_t fileTime : {uint64_t{INT64_MAX}, uint64_t{INT64_MAX} - 1000}) {
        int64_t seconds = 12345;
        EXPECT_FALSE(common::FileTimeToUnixTime(fileTime, seconds, false)) << fileTime;
        EXPECT_EQ(seconds, 12345);
    }
}

TEST_F(FileTimeLocalTest, FileTimeToTimeTReadsTheFieldsAsLocalTime) {
    // The file time of 2026-07-15 12:00:00 read as wall clock is 12:00 CEST = 10:00 UTC.
    int64_t seconds = 0;
    ASSERT_TRUE(common::FileTimeToTimeT(FileTimeOf(1784116800), seconds));
    EXPECT_EQ(seconds, Time::FromLocal(2026, 7, 15, 12, 0, 0).Seconds());
    EXPECT_EQ(seconds, 1784116800 - 2 * 3600);
    EXPECT_FALSE(common::FileTimeToTimeT(UINT64_MAX, seconds));
}

TEST(IsDaylightSavingTime, OnlyForwardSummerTimeCounts) {
    struct Case {
        const char* zone;
        bool expected;
    } cases[] = {
        {"UTC0", false},
        {"STD-1DST,0/0,J365/25", true},         // summer time all year, one hour ahead
        {"IST-1GMT0,0/0,J365/25", false},       // "summer" time behind the standard time
        {"EST5EDT,0/0,J365/25", true},
    };
    for (const Case& c : cases) {
        TimeZoneGuard zone(c.zone);
        EXPECT_EQ(common::IsDaylightSavingTime(), c.expected) << c.zone;
    }
}

TEST(SplitArchiveExt, VolumeNumbers) {
    const std::pair<int, const char*> cases[] = {{0, ".zip"},  {1, ".z01"},  {9, ".z09"},  {10, ".z10"},
                                                 {99, ".z99"}, {100, ".z100"}, {250, ".z250"}};
    for (const auto& [volume, expected] : cases)
        EXPECT_EQ(common::GetSplitArchiveExt(volume), expected) << volume;
}

TEST(SystemQueries, ComputerNameAndWow64) {
    std::string name = "unchanged";
    ASSERT_TRUE(common::GetComputerNameDyn(name));
    std::ifstream kernel("/proc/sys/kernel/hostname");
    std::string expected;
    if (std::getline(kernel, expected)) {
        EXPECT_EQ(name, expected);
    }
    EXPECT_FALSE(name.empty());
    EXPECT_FALSE(common::IsWow64ProcessDyn());
}

TEST(FormatSizeShort, SwitchesToUnitsAtFiveMegabytes) {
    EXPECT_EQ(common::FormatSizeShort(5242879), "5 242 879 bytes");
    EXPECT_EQ(common::FormatSizeShort(5242880), "5.0 MB");
    EXPECT_EQ(common::FormatSizeShort(0), "0 bytes");
}
