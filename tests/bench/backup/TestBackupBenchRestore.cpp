// The restore without windows: a backup run made by the driver, then brought back by its restore
// command into an empty folder, byte for byte; a wrong password or a missing file makes it exit
// non-zero, telling what did not come back.
// GCC 12 at -O3 reports false -Wrestrict overlaps in std::string's operator+ inlined into this
// file's tests; the strings cannot overlap.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/bench/backup/OutputLine.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::OutputLine;

TEST(BackupBenchRestore, BringsBackEveryFileAndSaysWhenItCannot) {
    testsupport::TempDir dir;
    for (int i = 0; i < 12; ++i)
        dir.WriteFile("data/d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt", std::string(100 + i, 'x'));
    std::string output;
    std::string errors;
    ASSERT_EQ(testsupport::RunProgram({QB_BACKUPBENCH, "run", "--home", dir / "home", "--root", dir / "data", "--type",
                                       "full", "--password", "pw", "--aes", "--target", dir / "target", "--unthrottled"},
                                      &output, &errors),
              0)
        << output << errors;
    const std::string archive = testsupport::ArchiveIn(dir / "target");
    ASSERT_TRUE(archive.ends_with(".zip")) << archive;

    const std::vector<std::string> restore = {QB_BACKUPBENCH, "restore", "--home", dir / "home2", "--archive", archive};
    std::vector<std::string> argv = restore;
    argv.insert(argv.end(), {"--to", dir / "out", "--password", "pw"});
    ASSERT_EQ(testsupport::RunProgram(argv, &output, &errors), 0) << output << errors;
    EXPECT_EQ(OutputLine(output, "result"), "0") << output;
    EXPECT_EQ(OutputLine(output, "files restored"), "12") << output;
    EXPECT_EQ(OutputLine(output, "files failed"), "0") << output;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt";
        EXPECT_EQ(testsupport::ReadWholeFile(dir / ("out/" + name)), std::string(100 + i, 'x')) << name;
    }

    argv = restore;
    argv.insert(argv.end(), {"--to", dir / "wrong", "--password", "not it"});
    EXPECT_EQ(testsupport::RunProgram(argv, &output, &errors), 1) << output << errors;
    EXPECT_EQ(OutputLine(output, "result"), "-4") << output;
    EXPECT_NE(errors.find("the password does not fit"), std::string::npos) << errors;
    EXPECT_NE(errors.find("backupbench: Wrong password"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir / "wrong")) << "nothing is written";

    argv = restore;
    argv.insert(argv.end(), {"--to", dir / "out", "--password", "pw", "--only-modified"});
    fs::remove(dir / "out/d1/f4.txt");
    ASSERT_EQ(testsupport::RunProgram(argv, &output, &errors), 0) << output << errors;
    EXPECT_EQ(OutputLine(output, "files restored"), "1") << output;
    EXPECT_EQ(OutputLine(output, "files unchanged"), "11") << output;
}

}  // namespace
