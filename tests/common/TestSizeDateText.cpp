/*
 * Checks the conversions between sizes, dates or numbers and their text, together with the helpers
 * that cut fields and marked parts out of strings. Most tests run a table of inputs and expected
 * results, with the odd inputs beside the plain ones, so a change in an edge case shows up as a
 * named row. Sizes and stored dates are also written and read back. The date tests use local time
 * in Madrid, because their results depend on the clock changes there; the tests of pictures use
 * the C locale, whose names and formats are fixed.
 */
#include "common/SizeDateText.h"

#include <climits>
#include <clocale>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/LocaleAndZone.h"

using platform::Time;
using testsupport::MadridTimeTest;

TEST(FormatSize, PatternsFillScaledAndFullCounts) {
    struct Case {
        uint64_t value;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {0, "%M", "0 bytes"},
        {999, "%M", "999 bytes"},
        {1000, "%M", "1 000 bytes"},  // below 1024 bytes nothing is scaled
        {1023, "%M", "1 023 bytes"},
        {1024, "%M", "1.0 KB"},
        {1535, "%M", "1.5 KB"},
        {1536, "%M (%B %b)", "1.5 KB (1 536 bytes)"},
        {1100, "%M", "1.07 KB"},
        {1075, "%M", "1.05 KB"},
        {1000 * 1024, "%M", "0.98 MB"},  // 1000 to 1023 units show in the next unit
        {1048575, "%M", "1.0 MB"},       // the fraction rounds to 1.00 and raises the quotient
        {1048576, "%M", "1.0 MB"},
        {123456789, "%B %b", "123 456 789 bytes"},
        {123456, "%B", "123 456"},
        {1099511627776ULL * 5, "%M", "5.0 TB"},
        {1125899906842624ULL * 999, "%M", "999.0 PB"},
        {UINT64_MAX, "%M", "16.0 2^60"},
        {1536, "size %M, %M", "size 1.5 KB, %M"},  // only the first "%M" is filled
        {1536, "%b %B", "%b 1 536"},               // a "%b" in front of "%B" stays
        {1536, "no fields", "no fields"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::FormatSize(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
}

// Digits are gathered across spaces and letters and then multiplied by the unit: "1KB2" is 12 *
// 1024 = 12288. Without a unit the fraction is dropped. 16384 PB is 2^14 * 2^50 = 2^64, one more
// than 64 bits hold, so it stops at UINT64_MAX.
TEST(ParseSize, UnitsDigitsAndDecimalSeparators) {
    struct Case {
        const char* text;
        uint64_t expected;
    } cases[] = {
        {"", 0},
        {"12", 12},
        {"1 536", 1536},
        {"1 536 bytes", 1536},
        {"12.7", 12},  // plain bytes stop at the point
        {"1.5 KB", 1536},
        {"1,5 KB", 1536},  // a comma is a decimal separator too
        {"2 mb", 2097152},
        {"0.5 MB", 524288},
        {"1KB2", 12288},  // every digit counts
        {"1 GB", 1073741824ULL},
        {"3 TB", 3298534883328ULL},
        {"1 PB", 1125899906842624ULL},
        {"1.0 KBMB", 1024},  // the first unit in the order KB, MB, ... wins
        {"1.25 GB", 1342177280ULL},
        {"1.5.9 KB", 1536},  // a second point ends the number
        // Sizes beyond 64 bits stop at the largest count instead of wrapping round to small ones.
        {"99999999999999999999", UINT64_MAX},
        {"16384 PB", UINT64_MAX},
        {"16383.5 PB", 18446181123756130304ULL},  // the largest size still below the limit
        {"99999999999999999999.5 KB", UINT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::ParseSize(c.text), c.expected) << c.text;
}

TEST(ParseSize, ReadsBackWhatFormatSizeWrites) {
    // The full count comes back exactly for each value here. The scaled form does so only when two
    // decimals are enough: 1536 is exactly 1.5 KB, but 1100 is written as 1.07 KB, which stands
    // for about 1095.7 bytes.
    for (uint64_t value : {0ULL, 17ULL, 1023ULL, 123456789ULL})
        EXPECT_EQ(common::ParseSize(common::FormatSize(value, "%B %b")), value);
    EXPECT_EQ(common::ParseSize(common::FormatSize(1536, "%M")), 1536u);
}

// A closing delimiter opens no further field, so "a;b;" counts 2. Field 0 and the later fields
// follow different rules: in "/sub/dir/" field 0 is "/sub", as the search skips the opening
// delimiter, and field 1 is "sub", the part between the first two.
TEST(Tokens, CountAndFields) {
    struct Case {
        const char* text;
        const char* delimiter;
        int count;
        const char* field0;
        const char* field1;
        const char* field2;
    } cases[] = {
        {"a;b;c", ";", 3, "a", "b", "c"},
        {"a;b;", ";", 2, "a", "b", ""},
        {";a", ";", 2, ";a", "a", ""},  // field 0 keeps an opening delimiter
        {";", ";", 1, ";", "", ""},
        {"", ";", 0, "", "", ""},
        {"abc", ";", 1, "abc", "", ""},
        {"abc", "", 1, "abc", "", ""},
        {"/sub/dir/", "/", 3, "/sub", "sub", "dir"},
        {"ab<>c<>d", "<>", 3, "ab", "c", "d"},
        {"a<>b<>c", "<>", 3, "a<>b", "b", "c"},  // field 0 is searched from the delimiter's length on
        {"<>b", "<>", 2, "<>b", "b", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common::GetTokenCount(c.text, c.delimiter), c.count) << c.text;
        EXPECT_EQ(common::GetToken(c.text, 0, c.delimiter), c.field0) << c.text;
        EXPECT_EQ(common::GetToken(c.text, 1, c.delimiter), c.field1) << c.text;
        EXPECT_EQ(common::GetToken(c.text, 2, c.delimiter), c.field2) << c.text;
    }
    EXPECT_EQ(common::GetToken("a;b;c", 3, ";"), "");
    // A number past the last field and a negative number both give the empty text.
    EXPECT_EQ(common::GetToken("a;b;c", -1, ";"), "");
}

// The result is the index where the deletion starts, or -1 when nothing was deleted and the text
// is unchanged. A field goes together with the delimiter behind it: from "a;b;c" field 1 takes
// "b;" at index 2 and leaves "a;c".
TEST(Tokens, RemoveTokens) {
    struct Case {
        const char* text;
        int first;
        int count;
        int result;
        const char* after;
    } cases[] = {
        {"a;b;c", 1, 1, 2, "a;c"},
        {"a;b;c", 0, 1, 0, "b;c"},
        {"a;b;c", 0, 2, 0, "c"},
        {"a;b;c", 2, 1, 4, "a;b;"},
        {"a;b", 1, 2, 2, "a;"},    // fewer fields than asked: delete to the end
        {"a;b;", 1, 1, 2, "a;;"},  // the text's last character stays
        {"a;b;c", 5, 1, -1, "a;b;c"},
        {"a;b;c", 1, 0, -1, "a;b;c"},
        {"", 0, 1, -1, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(common::RemoveTokens(text, c.first, ";", c.count), c.result) << c.text << " " << c.first;
        EXPECT_EQ(text, c.after) << c.text << " " << c.first;
    }
}

// The result is the index of the opening marker. From 2 on, the "[" at 1 of "x[ab]y[cd]" is
// already passed, so the one at 6 is found. Callers must test the result and not the text, since
// "x[]y" succeeds with an empty one.
TEST(Markers, GetTextBetween) {
    struct Case {
        const char* text;
        int from;
        int result;
        const char* between;
    } cases[] = {
        {"x[ab]y", 0, 1, "ab"},
        {"x[ab]y[cd]", 2, 6, "cd"},
        {"x[]y", 0, 1, ""},
        {"x[ab", 0, -1, ""},
        {"xab]", 0, -1, ""},
        {"x[ab]", 9, -1, ""},
        {"x[ab]", -1, -1, ""},
    };
    for (const Case& c : cases) {
        // An old value shows that a failed search clears the output too.
        std::string between = "stale";
        EXPECT_EQ(common::GetTextBetween(c.text, "[", "]", c.from, between), c.result) << c.text;
        EXPECT_EQ(between, c.between) << c.text;
    }
}

// A part runs from an opening marker to the first closing marker behind it, markers included. In
// "<<x>>" that removes "<<x>" and leaves the last ">". A marker without its partner stays, as does
// a closing marker in front of the opening one.
TEST(Markers, RemoveBetween) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a<b>c<d", "ac<d"},
        {"<x>a<y>b<z>", "ab"},
        {"<<x>>", ">"},
        {"a>b<c", "a>b<c"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        common::RemoveBetween(text, "<", ">");
        EXPECT_EQ(text, c.expected) << c.text;
    }
    std::string text = "keep";
    // Empty markers would match everywhere; they must leave the text as it is.
    common::RemoveBetween(text, "", "");
    EXPECT_EQ(text, "keep");
}

TEST(UnescapeControlChars, EveryMarkerEveryTime) {
    EXPECT_EQ(common::UnescapeControlChars("a<\\n>b"), "a\nb");
    EXPECT_EQ(common::UnescapeControlChars("<\\t>x<\\t><\\r><\\n>"), "\tx\t\r\n");
    // Only the complete markers are replaced: an unknown letter, a missing backslash or missing
    // angle brackets leave the text alone.
    EXPECT_EQ(common::UnescapeControlChars("<\\x> <n> \\n"), "<\\x> <n> \\n");
}

// Blanks and one sign may stand before the digits, and what follows them is ignored. A sign must
// touch its digits, so " + 3" gives the default. Numbers beyond int stop at its limits and do not
// fall back to the default.
TEST(StrToIntDef, NumberOrDefault) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},         {"  -17xyz", -17},   {"+8", 8},          {"0", 0},
        {"007", 7},         {"", -5},            {"abc", -5},        {"-", -5},
        {" + 3", -5},       {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    // No row has -5 as its number, so this result can only be the default.
    for (const Case& c : cases)
        EXPECT_EQ(common::StrToIntDef(c.text, -5), c.expected) << c.text;
}

using ParseDateTimeTest = MadridTimeTest;

// The order is day, month, year. A missing date reads as 1 January 2001 and a missing time as
// midnight. Day 1 to 31 and month 1 to 12 are checked without regard to each other, so 31 February
// passes and is carried over to 3 March, while day 0, day 32 or month 13 gives Time(0). Texts of
// the stored length must obey the same rules as the short ones.
TEST_F(ParseDateTimeTest, StoredAndShortForms) {
    struct Case {
        const char* text;
        Time expected;
    } cases[] = {
        {"", Time::FromLocal(2001, 1, 1)},
        {"   ", Time::FromLocal(2001, 1, 1)},
        {"5/3/2006", Time::FromLocal(2006, 3, 5)},
        {"5/3/2006 9:05", Time::FromLocal(2006, 3, 5, 9, 5)},
        {" 05/03/2006 14:30:07 ", Time::FromLocal(2006, 3, 5, 14, 30, 7)},
        {"14:30", Time::FromLocal(2001, 1, 1, 14, 30)},
        {"31/2/2005", Time::FromLocal(2005, 3, 3)},  // the system carries the day over
        {"1/7/2006 25:00:00", Time::FromLocal(2006, 7, 2, 1)},
        {"0/1/2005", Time(0)},
        {"32/1/2005", Time(0)},
        {"1/13/2005", Time(0)},
        {"1/1/1899", Time(0)},
        // The stored form, and texts of its length that are not quite it.
        {"05/03/2006 14:30:07", Time::FromLocal(2006, 3, 5, 14, 30, 7)},
        {"31/02/2005 00:00:00", Time::FromLocal(2005, 3, 3)},
        {"05/03/2006 24:00:00", Time::FromLocal(2006, 3, 6)},
        {"00/01/2005 00:00:00", Time(0)},
        {"01/13/2005 00:00:00", Time(0)},
        {"01/01/1899 23:59:59", Time(0)},
        {"05/03/2006 1x:30:07", Time::FromLocal(2006, 3, 5, 1, 30, 7)},
        {"05/03/2006 14:30:+7", Time::FromLocal(2006, 3, 5, 14, 30, 7)},
        {"05-03-2006 14:30:07", Time::FromLocal(2001, 1, 1, 14, 30, 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::ParseDateTime(c.text).Seconds(), c.expected.Seconds()) << c.text;
    // A fixed count of seconds ties the result to real time; the rows above compare two values
    // that both depend on FromLocal.
    EXPECT_EQ(common::ParseDateTime("5/3/2006").Seconds(), 1141513200);  // midnight CET = 23:00 UTC the day before
}

TEST_F(ParseDateTimeTest, ReadsBackTheStoredFormat) {
    // The first time is one second after the clocks jump from 2:00 to 3:00. The last is on the day
    // they go back, but before the hour that occurs twice, so its text has a single meaning.
    for (const Time t : {Time::FromLocal(2026, 3, 29, 3, 0, 1), Time::FromLocal(1999, 12, 31, 23, 59, 59),
                         Time::FromLocal(2026, 10, 25, 1, 30, 0)})
        EXPECT_EQ(common::ParseDateTime(t.ToStoredText()), t) << t.ToStoredText();
}

using CalendarTest = MadridTimeTest;

// The return value tells whether the day of the month was kept. 31 May plus one month would be 31
// June, which is carried over to 1 July and returns false. Going back crosses the year as well:
// January 2005 minus 13 months is December 2003.
TEST_F(CalendarTest, AddMonthsToDate) {
    struct Case {
        Time start;
        int months;
        Time expected;
        bool sameDay;
    } cases[] = {
        {Time::FromLocal(2005, 3, 15, 8, 20), -3, Time::FromLocal(2004, 12, 15, 8, 20), true},
        {Time::FromLocal(2005, 1, 10), -1, Time::FromLocal(2004, 12, 10), true},
        {Time::FromLocal(2005, 1, 10), -13, Time::FromLocal(2003, 12, 10), true},
        {Time::FromLocal(2005, 1, 10), 24, Time::FromLocal(2007, 1, 10), true},
        {Time::FromLocal(2005, 5, 31), 1, Time::FromLocal(2005, 7, 1), false},
        {Time::FromLocal(2005, 1, 31), 1, Time::FromLocal(2005, 3, 3), false},
        {Time::FromLocal(2004, 1, 31), 1, Time::FromLocal(2004, 3, 2), false},
        {Time::FromLocal(2005, 1, 31), 0, Time::FromLocal(2005, 1, 31), true},
        // Across the change to summer time the time of day stays (a schedule at 10:00 runs at 10:00).
        {Time::FromLocal(2026, 1, 31, 10, 0), 2, Time::FromLocal(2026, 3, 31, 10, 0), true},
        {Time::FromLocal(2026, 1, 31, 23, 30), 2, Time::FromLocal(2026, 3, 31, 23, 30), true},
        {Time::FromLocal(2026, 10, 31, 10, 0), -1, Time::FromLocal(2026, 10, 1, 10, 0), false},
    };
    for (const Case& c : cases) {
        Time t = c.start;
        EXPECT_EQ(common::AddMonthsToDate(t, c.months), c.sameDay) << c.start.ToStoredText() << " " << c.months;
        // The stored text compares local clock times, which is the rule under test: adding a fixed
        // number of seconds across the change to summer time would show 11:00 instead of 10:00.
        EXPECT_EQ(t.ToStoredText(), c.expected.ToStoredText()) << c.start.ToStoredText() << " " << c.months;
    }
}

// Day 0 means the last day of the month, 29 in February 2004 and 28 in 2005, and a negative day
// means the first. A day the month lacks runs into the next one and returns false: 30 February
// 2004 becomes 1 March.
TEST_F(CalendarTest, SetDayOfMonth) {
    struct Case {
        Time start;
        int day;
        Time expected;
        bool sameMonth;
    } cases[] = {
        {Time::FromLocal(2004, 2, 10, 7, 5, 3), 0, Time::FromLocal(2004, 2, 29, 7, 5, 3), true},
        {Time::FromLocal(2005, 2, 10), 0, Time::FromLocal(2005, 2, 28), true},
        {Time::FromLocal(2005, 12, 10), 0, Time::FromLocal(2005, 12, 31), true},
        {Time::FromLocal(2004, 2, 1), 30, Time::FromLocal(2004, 3, 1), false},
        {Time::FromLocal(2004, 2, 20), 29, Time::FromLocal(2004, 2, 29), true},
        {Time::FromLocal(2004, 2, 20), 1, Time::FromLocal(2004, 2, 1), true},
        {Time::FromLocal(2004, 2, 20), -4, Time::FromLocal(2004, 2, 1), true},
        {Time::FromLocal(2026, 3, 1, 12, 0), 31, Time::FromLocal(2026, 3, 31, 12, 0), true},  // across DST
    };
    for (const Case& c : cases) {
        Time t = c.start;
        EXPECT_EQ(common::SetDayOfMonth(t, c.day), c.sameMonth) << c.start.ToStoredText() << " " << c.day;
        EXPECT_EQ(t.ToStoredText(), c.expected.ToStoredText()) << c.start.ToStoredText() << " " << c.day;
    }
}

TEST_F(CalendarTest, AddYearsToDate) {
    Time leap = Time::FromLocal(2004, 2, 29, 6, 0);
    common::AddYearsToDate(leap, 1);
    // 29 February does not exist in 2005 and is carried over to 1 March, with the time of day
    // kept.
    EXPECT_EQ(leap.ToStoredText(), "01/03/2005 06:00:00");
    Time back = Time::FromLocal(2026, 7, 4, 22, 15);
    common::AddYearsToDate(back, -20);
    EXPECT_EQ(back.ToStoredText(), "04/07/2006 22:15:00");
    const Time same = back;
    common::AddYearsToDate(back, 0);
    EXPECT_EQ(back, same);
    // Counts come from stored schedules: a year beyond the calendar leaves the time as it was.
    common::AddYearsToDate(back, INT_MAX);
    EXPECT_EQ(back, same);
    // A year outside the calendar must give a time that reports itself as invalid, not some other
    // date.
    EXPECT_FALSE(Time::FromLocal(INT_MIN, 1, 1).IsValid());
}

using LocaleFormatTest = testsupport::CompiledLocaleTest;

// Without a picture the flags choose the form; with one, the picture decides, as in the row where
// the short date flag comes with "%d/%m/%Y". The result is the length of the text written.
TEST_F(LocaleFormatTest, CLocalePictures) {
    const Time t = Time::FromLocal(2026, 7, 4, 21, 5, 9);
    struct Case {
        bool date;
        uint32_t flags;
        const char* picture;
        const char* expected;
    } cases[] = {
        {true, common::kDateShortDate, nullptr, "07/04/26"},
        {true, common::kDateLongDate, nullptr, "Saturday, July 4, 2026"},
        {false, 0, nullptr, "21:05:09"},
        {false, common::kTimeNoSeconds, nullptr, "21:05"},
        {true, common::kDateShortDate, "%d/%m/%Y", "04/07/2026"},
        {false, 0, "%H.%M", "21.05"},
    };
    for (const Case& c : cases) {
        std::string out;
        const int n = c.date ? common::FormatDate("C", c.flags, &t, c.picture, out)
                             : common::FormatTime("C", c.flags, &t, c.picture, out);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(n, static_cast<int>(out.size()));
    }
}

TEST_F(LocaleFormatTest, NullTimeIsNowAndFailureGivesZero) {
    std::string out;
    const Time before = Time::Now();
    // "%s" writes the seconds since 1970, so the time used for the null pointer can be checked
    // against the clock readings before and after the call.
    ASSERT_GT(common::FormatTime("C", 0, nullptr, "%s", out), 0);
    EXPECT_GE(std::stoll(out), before.Seconds());
    EXPECT_LE(std::stoll(out), Time::Now().Seconds());

    // On failure the result is 0 and the output is emptied, so an old text cannot pass for a new
    // one.
    out = "stale";
    EXPECT_EQ(common::FormatDate("no_SUCH.locale", common::kDateShortDate, nullptr, nullptr, out), 0);
    EXPECT_EQ(out, "");
    // A picture that yields 300 characters is refused with 0 and not cut short.
    const std::string tooLong(300, 'x');
    EXPECT_EQ(common::FormatDate("C", 0, nullptr, tooLong.c_str(), out), 0);
}
