#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/core/ExclusiveOpen.h"
#include "tests/support/FileHolder.h"
#include "tests/support/TempDir.h"

using namespace platform;

using testsupport::FileHolder;

TEST(ExclusiveOpen, AWriteLockOfAnotherProgramHoldsTheFile) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("doc.txt", "content");
    EXPECT_TRUE(TestExclusiveOpen(file).Ok());
    {
        FileHolder plainOpen(file, false);
        ASSERT_TRUE(plainOpen.Ready());
        EXPECT_TRUE(TestExclusiveOpen(file).Ok());
    }
    {
        FileHolder locked(file, true);
        ASSERT_TRUE(locked.Ready());
        const Status held = TestExclusiveOpen(file);
        EXPECT_EQ(held.GetError().SystemCode(), kHeldByAnother);
        EXPECT_EQ(held.GetError().Text(), "opening " + file + ": held open by another program");
    }
    EXPECT_TRUE(TestExclusiveOpen(file).Ok());
}

TEST(ExclusiveOpen, AFileThatCannotBeOpenedIsReported) {
    testsupport::TempDir dir;
    const Status missing = TestExclusiveOpen(dir / "missing");
    EXPECT_EQ(missing.GetError().SystemCode(), ENOENT);
    EXPECT_NE(missing.GetError().Text().find("missing"), std::string::npos);
    // A FIFO without a writer must not stall the test.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_TRUE(TestExclusiveOpen(dir / "fifo").Ok());
}

// The open, lock and regular-file tests and the read of the first bytes, on one open: each failure
// names its step and says what TestExclusiveOpen or a reader would say.
TEST(ExclusiveOpen, ReadTestNamesTheStepThatFailed) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("doc.txt", "content");
    const std::string empty = dir.WriteFile("empty.txt", "");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    FileHolder locked(dir.WriteFile("locked.txt", "held"), true);
    ASSERT_TRUE(locked.Ready());
    struct Case {
        std::string path;
        bool ok;
        int code;
        std::string text;
    };
    const Case cases[] = {
        {file, true, 0, ""},
        {empty, true, 0, ""},
        {dir / "missing", false, ENOENT, "opening " + dir / "missing" + ": No such file or directory"},
        {dir / "locked.txt", false, kHeldByAnother, "opening " + dir / "locked.txt" + ": held open by another program"},
        {dir / "fifo", false, 0, "reading " + dir / "fifo" + ": not a regular file"},
        {dir.Path(), false, 0, "reading " + dir.Path() + ": not a regular file"},
    };
    for (const Case& c : cases) {
        ExclusiveReadStep step = ExclusiveReadStep::Read;
        const Status result = TestExclusiveRead(c.path, &step);
        EXPECT_EQ(result.Ok(), c.ok) << c.path;
        if (c.ok)
            continue;
        EXPECT_EQ(step, ExclusiveReadStep::Open) << c.path;
        EXPECT_EQ(result.GetError().SystemCode(), c.code) << c.path;
        EXPECT_EQ(result.GetError().Text(), c.text);
    }
}
