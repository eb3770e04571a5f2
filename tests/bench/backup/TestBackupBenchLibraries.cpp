// A program that only runs backups loads no library that only some runs use: Qt Core alone, with
// the ICU and the other libraries it brings, cost more at start-up than a whole run over a few
// files, and each library linked is mapped and relocated by every process, a no-change run too.
// Such libraries are loaded when first needed (platform/core/LibraryOnDemand.h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EnvGuard.h"
#include "tests/support/RunProgram.h"

namespace {

TEST(BackupBenchLibraries, TheDriverOfARunLinksOnlyWhatEveryRunUses) {
    std::string listing;
    {
        // The dynamic loader lists every library the program would load, and ends it there.
        testsupport::EnvGuard trace("LD_TRACE_LOADED_OBJECTS", "1");
        ASSERT_EQ(testsupport::RunProgram({QB_BACKUPBENCH}, &listing), 0) << listing;
    }
    ASSERT_NE(listing.find("libstdc++"), std::string::npos) << listing;
    const std::vector<std::string> unwanted = {
        "libQt6",        // the windows
        "libicu",        // Qt's
        "libburn",       // discs
        "libisofs",      // disc images
        "libbtrfsutil",  // snapshots
        "libbz2",        // bzip2 entries
        "libblkid",      // drive labels
    };
    for (const std::string& name : unwanted)
        EXPECT_EQ(listing.find(name), std::string::npos) << name << " is linked:\n" << listing;
}

}  // namespace
