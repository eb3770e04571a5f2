// Size and date texts under the Spanish and American locales, compiled on demand with localedef:
// seconds each under the sanitizers, hence a file of their own (label slow).
#include "common/SizeDateText.h"
#include "common/TimeSizeSystem.h"

#include <clocale>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/LocaleAndZone.h"

using platform::Time;
using testsupport::EnvGuard;
using ProcessLocaleTest = testsupport::CompiledLocaleTest;
using LocaleFormatTest = testsupport::CompiledLocaleTest;
using LocaleTextTest = testsupport::CompiledLocaleTest;

// The program (Qt) takes the user's locale for the whole process; size texts keep their point.
TEST_F(ProcessLocaleTest, SizeTextsKeepTheirPointUnderADecimalComma) {
    if (!HaveLocale("es_ES"))
        GTEST_SKIP() << "es_ES cannot be compiled here";
    // Copied into a string because the text that setlocale returns may be overwritten by the next
    // call to it.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "es_ES.UTF-8"), nullptr);
    char check[16];
    // Proves that the comma locale is really in force; without this the checks below could pass
    // without testing anything.
    std::snprintf(check, sizeof check, "%.1f", 1.5);
    EXPECT_STREQ(check, "1,5");
    // 1536 / 1024 = 1.5, written with a point although printf now uses a comma. The byte count has
    // a space between its thousands.
    EXPECT_EQ(common::FormatSize(1536, "%M (%B %b)"), "1.5 KB (1 536 bytes)");
    EXPECT_EQ(common::ParseSize("1.5 KB"), 1536u);
    // Parsing takes either mark, so "1,5 KB" is 1.5 * 1024 = 1536 as well.
    EXPECT_EQ(common::ParseSize("1,5 KB"), 1536u);
    // setlocale changes the whole process, so the earlier locale goes back before other tests
    // format numbers.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST_F(LocaleFormatTest, SpanishAndAmericanPictures) {
    if (!HaveLocale("es_ES") || !HaveLocale("en_US"))
        GTEST_SKIP() << "es_ES or en_US cannot be compiled here";
    const Time t = Time::FromLocal(2026, 7, 4, 21, 5, 9);
    // The day is 4 and the month 7, so the short dates show their order: 04/07/26 in Spanish,
    // 07/04/2026 in American. The hour, 21, tells a 24-hour clock from one with PM.
    struct Case {
        const char* locale;
        bool date;
        uint32_t flags;
        const char* expected;
    } cases[] = {
        {"es_ES.UTF-8", true, common::kDateShortDate, "04/07/26"},
        {"es_ES.UTF-8", true, common::kDateLongDate, "sábado, 4 julio 2026"},
        {"es_ES.UTF-8", false, 0, "21:05:09"},
        {"es_ES.UTF-8", false, common::kTimeNoSeconds, "21:05"},
        {"en_US.UTF-8", true, common::kDateShortDate, "07/04/2026"},
        {"en_US.UTF-8", true, common::kDateLongDate, "Saturday, July 4, 2026"},
        {"en_US.UTF-8", false, 0, "09:05:09 PM"},
        {"en_US.UTF-8", false, common::kTimeNoSeconds, "09:05 PM"},
    };
    for (const Case& c : cases) {
        std::string out;
        const int n = c.date ? common::FormatDate(c.locale, c.flags, &t, nullptr, out)
                             : common::FormatTime(c.locale, c.flags, &t, nullptr, out);
        EXPECT_EQ(out, c.expected) << c.locale << " " << c.flags;
        // The result is the length in bytes and not in letters: the á of sábado takes two bytes in
        // UTF-8.
        EXPECT_EQ(n, static_cast<int>(out.size()));
    }
    // kUserDefaultLocale is looked up in the environment, so the date below follows LC_ALL and not
    // a locale name passed in.
    testsupport::EnvGuard user("LC_ALL", "es_ES.UTF-8");
    std::string out;
    ASSERT_GT(common::FormatDate(common::kUserDefaultLocale, common::kDateShortDate, &t, nullptr, out), 0);
    EXPECT_EQ(out, "04/07/26");
}

TEST_F(LocaleTextTest, UserLocaleAndFallbackPictures) {
    const Time t = Time::FromLocal(2026, 7, 4, 21, 5, 9);
    {
        // The C locale is not treated as a missing one: it has the month first, 07/04/26, and a
        // long date in full.
        EnvGuard locale("LC_ALL", "C");
        EXPECT_EQ(common::FormatDateLocale(t), "07/04/26");
        EXPECT_EQ(common::FormatLongDateLocale(t), "Saturday, July 4, 2026");
        EXPECT_EQ(common::FormatShortTimeLocale(t), "21:05");
        EXPECT_EQ(common::FormatTimeLocale(t), "21:05:09");
    }
    // This block alone needs the compiled locale, so a machine without it still runs the other
    // two.
    if (HaveLocale("es_ES")) {
        EnvGuard locale("LC_ALL", "es_ES.UTF-8");
        EXPECT_EQ(common::FormatDateLocale(t), "04/07/26");
        EXPECT_EQ(common::FormatLongDateLocale(t), "sábado, 4 julio 2026");
        EXPECT_EQ(common::FormatShortTimeLocale(t), "21:05");
        EXPECT_EQ(common::FormatTimeLocale(t), "21:05:09");
    }
    {
        // The day comes first here, so 04/07/26 against 07/04/26 under C shows that the fallback
        // was used. The long date falls back to the same short picture.
        EnvGuard locale("LC_ALL", "xx_NOWHERE.UTF-8");  // no such locale: the fixed pictures
        EXPECT_EQ(common::FormatDateLocale(t), "04/07/26");
        EXPECT_EQ(common::FormatLongDateLocale(t), "04/07/26");
        EXPECT_EQ(common::FormatShortTimeLocale(t), "21:05");
        EXPECT_EQ(common::FormatTimeLocale(t), "21:05:09");
    }
}
