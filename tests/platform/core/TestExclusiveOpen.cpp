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
