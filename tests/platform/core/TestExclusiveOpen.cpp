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
    EXPECT_EQ(TestExclusiveOpen(file), ExclusiveOpenResult::Free);
    {
        FileHolder plainOpen(file, false);
        ASSERT_TRUE(plainOpen.Ready());
        EXPECT_EQ(TestExclusiveOpen(file), ExclusiveOpenResult::Free);
    }
    {
        FileHolder locked(file, true);
        ASSERT_TRUE(locked.Ready());
        std::string error;
        EXPECT_EQ(TestExclusiveOpen(file, &error), ExclusiveOpenResult::Held);
        EXPECT_NE(error.find(file), std::string::npos);
    }
    EXPECT_EQ(TestExclusiveOpen(file), ExclusiveOpenResult::Free);
}

TEST(ExclusiveOpen, AFileThatCannotBeOpenedIsReported) {
    testsupport::TempDir dir;
    std::string error;
    EXPECT_EQ(TestExclusiveOpen(dir / "missing", &error), ExclusiveOpenResult::CannotOpen);
    EXPECT_NE(error.find("missing"), std::string::npos);
    // A FIFO without a writer must not stall the test.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_EQ(TestExclusiveOpen(dir / "fifo"), ExclusiveOpenResult::Free);
}
