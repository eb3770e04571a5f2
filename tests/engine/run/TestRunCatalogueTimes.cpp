// The catalogue keeps each file's last write as local time text. A file dated in the hour the clock
// repeats as it goes back (02:30 on 26 October 2025 in Madrid happens twice) is stored once: its
// text reads back as one of the two instants, and either matches the file, so the runs after the
// full one find it unchanged, and the catalogue keeps the text it had.

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include "projects/project/ProjectFileNames.h"
#include "tests/engine/run/TreeChangeRun.h"
#include "tests/support/LocaleAndZone.h"

namespace {

using RunCatalogueTimes = testsupport::MadridTimeTest;

void Date(const std::string& path, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(RunCatalogueTimes, AFileDatedInTheHourTheClockRepeatsIsStoredOnce) {
    constexpr time_t kSummerTime = 1761438600;  // 02:30 CEST, 00:30 UTC
    constexpr time_t kWinterTime = 1761442200;  // 02:30 CET, 01:30 UTC
    constexpr int kIncrementalRuns = 3;
    for (const time_t dated : {kSummerTime, kWinterTime}) {
        SCOPED_TRACE(dated);
        testsupport::TreeChangeHome home;
        Date(home.dir.WriteFile("tree/autumn.txt", "dated in the repeated hour"), dated);
        Date(home.dir.WriteFile("tree/plain.txt", "dated in a plain hour"), 1700000000);
        ASSERT_EQ(home.Run().result, CZkBackupThread::kResultOk) << home.Log();
        ASSERT_EQ(home.Archives().size(), 1u) << home.Log();
        for (int run = 1; run <= kIncrementalRuns; ++run) {
            EXPECT_EQ(home.Run(false).result, CZkBackupThread::kResultOk) << home.Log();
            EXPECT_EQ(home.Archives().size(), 1u) << "incremental run " << run << " stored something\n" << home.Log();
        }
        const std::string catalogue =
            testsupport::ReadWholeFile(home.dir / ("Projects/Docs/" + std::string(projects::kCatalogueFileName)));
        EXPECT_NE(catalogue.find("\"autumn.txt\";\"\";26;26/10/2025 02:30:00;"), std::string::npos) << catalogue;
    }
}

}  // namespace
