// A program that only runs backups loads no window library: Qt Core alone, with the ICU and the
// other libraries it brings, cost more at start-up than a whole run over a few files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EnvGuard.h"
#include "tests/support/RunProgram.h"

namespace {

TEST(BackupBenchLibraries, TheDriverOfARunLoadsNoQt) {
    std::string listing;
    {
        // The dynamic loader lists every library the program would load, and ends it there.
        testsupport::EnvGuard trace("LD_TRACE_LOADED_OBJECTS", "1");
        ASSERT_EQ(testsupport::RunProgram({QB_BACKUPBENCH}, &listing), 0) << listing;
    }
    ASSERT_NE(listing.find("libstdc++"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("libQt6"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("libicu"), std::string::npos) << listing;
}

}  // namespace
