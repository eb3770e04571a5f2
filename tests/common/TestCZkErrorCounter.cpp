/*
 * Checks a counter that keeps its start time and its count as one line of text, "since;count", in
 * a file. The tests open a counter on a file in a temporary folder, drive it through Open, Reset,
 * Add and Get, and compare the returned values with the raw file text, so the stored format is
 * pinned along with the behaviour. The clock is the real one, so times are held between readings
 * taken before and after a call.
 */
#include "common/CZkErrorCounter.h"

#include <gtest/gtest.h>

#include "common/SizeDateText.h"
#include "tests/support/TempDir.h"

namespace {

// True when the file holds exactly "since;count" with since between the two times.
::testing::AssertionResult HoldsCount(const std::string& content, platform::Time from, platform::Time to, int count) {
    // Tries a range of times because the clock may tick between the caller's first reading and the
    // write. If from is later than to, nothing is tried and the check fails.
    for (platform::Time t = from; t <= to; t = t + 1) {
        if (content == t.ToStoredText() + ";" + std::to_string(count))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "file holds \"" << content << "\"";
}

}  // namespace

TEST(CZkErrorCounter, ResetWritesNowAndZero) {
    testsupport::TempDir dir;
    dir.WriteFile("error.log", "05/03/2009 14:07:33;12");
    CZkErrorCounter counter;
    ASSERT_TRUE(counter.Open(dir / "error.log"));
    const platform::Time before = platform::Time::Now();
    counter.Reset();
    EXPECT_TRUE(HoldsCount(dir.ReadFile("error.log"), before, platform::Time::Now(), 0));
    platform::Time since;
    EXPECT_EQ(counter.Get(&since), 0);
    EXPECT_GE(since, before);
}

TEST(CZkErrorCounter, AddsCountFromTheFirstErrorAfterAReset) {
    testsupport::TempDir dir;
    CZkErrorCounter counter;
    ASSERT_TRUE(counter.Open(dir / "error.log"));
    counter.Reset();
    const platform::Time before = platform::Time::Now();
    counter.Add(1);
    // The two later Adds come after this reading, so since is held to the first error and not to
    // the latest one.
    const platform::Time first = platform::Time::Now();
    counter.Add(1);
    counter.Add(1);
    platform::Time since;
    EXPECT_EQ(counter.Get(&since), 3);
    EXPECT_GE(since, before);
    EXPECT_LE(since, first);
    EXPECT_EQ(dir.ReadFile("error.log"), since.ToStoredText() + ";3");
}

TEST(CZkErrorCounter, ShorterCountLeavesNoStaleDigit) {
    testsupport::TempDir dir;
    {
        CZkErrorCounter counter;
        ASSERT_TRUE(counter.Open(dir / "error.log"));
        for (int i = 0; i < 10; ++i)
            counter.Add(1);
        // A time such as 05/03/2009 14:07:33 takes 10 + 1 + 8 = 19 characters, so position 19 is
        // the semicolon. The reset then has to shorten the text: writing ";0" over ";10" without
        // cutting the file would leave ";00".
        EXPECT_EQ(dir.ReadFile("error.log").substr(19), ";10");
        const platform::Time before = platform::Time::Now();
        counter.Reset();
        EXPECT_TRUE(HoldsCount(dir.ReadFile("error.log"), before, platform::Time::Now(), 0));
    }
    // The count survives a restart.
    CZkErrorCounter counter;
    ASSERT_TRUE(counter.Open(dir / "error.log"));
    counter.Add(1);
    counter.Add(1);
    // Opened while the first counter is still open, so the 2 has to be in the file already and not
    // just in the first counter's memory.
    CZkErrorCounter again;
    ASSERT_TRUE(again.Open(dir / "error.log"));
    EXPECT_EQ(again.Get(), 2);
}

TEST(CZkErrorCounter, ReadsWhatTheFileHolds) {
    // The stored date has the day first: 05/03/2009 is 5 March. The count is read up to the first
    // character that is not a digit, so "7 y algo más" gives 7 and "muchos" gives 0.
    const struct {
        const char* content;
        int count;
        platform::Time since;
    } cases[] = {
        {"05/03/2009 14:07:33;12", 12, platform::Time::FromLocal(2009, 3, 5, 14, 7, 33)},
        {"05/03/2009 14:07:33;7 y algo más", 7, platform::Time::FromLocal(2009, 3, 5, 14, 7, 33)},
        {"05/03/2009 14:07:33;muchos", 0, platform::Time::FromLocal(2009, 3, 5, 14, 7, 33)},
        {"", 0, common::ParseDateTime("")},
        {"sin fecha", 0, common::ParseDateTime("sin fecha")},
        // A negative count means nothing, and -1 would read as "closed" to the caller.
        {"05/03/2009 14:07:33;-1", 0, platform::Time::FromLocal(2009, 3, 5, 14, 7, 33)},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        dir.WriteFile("error.log", c.content);
        CZkErrorCounter counter;
        ASSERT_TRUE(counter.Open(dir / "error.log"));
        platform::Time since;
        EXPECT_EQ(counter.Get(&since), c.count) << c.content;
        EXPECT_EQ(since, c.since) << c.content;
        EXPECT_EQ(dir.ReadFile("error.log"), c.content) << "Open never changes the file";
    }
}

// A count at the top of its range stays there: adding to it must neither wrap to a negative
// count nor overflow.
TEST(CZkErrorCounter, CountStopsAtItsLargestValue) {
    testsupport::TempDir dir;
    // One below the largest 32-bit int: the first Add reaches 2147483647 and the next two must
    // leave it there.
    dir.WriteFile("error.log", "05/03/2009 14:07:33;2147483646");
    CZkErrorCounter counter;
    ASSERT_TRUE(counter.Open(dir / "error.log"));
    counter.Add(1);
    counter.Add(1);
    counter.Add(1);
    EXPECT_EQ(counter.Get(), 2147483647);
    EXPECT_EQ(dir.ReadFile("error.log"), "05/03/2009 14:07:33;2147483647");
}

TEST(CZkErrorCounter, ClosedCounterCountsNothing) {
    testsupport::TempDir dir;
    CZkErrorCounter counter;
    // -1 stands for a counter that is not open, which keeps it apart from an open one that has
    // counted 0.
    EXPECT_EQ(counter.Get(), -1);
    EXPECT_FALSE(counter.Open(dir / "no/such/folder/error.log"));
    counter.Add(1);
    counter.Reset();
    EXPECT_EQ(counter.Get(), -1);

    ASSERT_TRUE(counter.Open(dir / "error.log"));
    counter.Add(1);
    counter.Close();
    // This Add comes after Close, so the file must still hold the 1 written before it.
    counter.Add(1);
    EXPECT_EQ(counter.Get(), -1);
    EXPECT_EQ(dir.ReadFile("error.log").substr(19), ";1");
}
