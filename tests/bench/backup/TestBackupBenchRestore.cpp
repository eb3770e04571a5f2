// The restore without windows: a backup run made by the driver, then brought back by its restore
// command into an empty folder, byte for byte; a wrong password or a missing file makes it exit
// non-zero, telling what did not come back.
// GCC 12 at -O3 reports false -Wrestrict overlaps in std::string's operator+ inlined into this
// file's tests; the strings cannot overlap.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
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
    EXPECT_NE(errors.find("backupbench: Contraseña incorrecta"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir / "wrong")) << "nothing is written";

    argv = restore;
    argv.insert(argv.end(), {"--to", dir / "out", "--password", "pw", "--only-modified"});
    fs::remove(dir / "out/d1/f4.txt");
    ASSERT_EQ(testsupport::RunProgram(argv, &output, &errors), 0) << output << errors;
    EXPECT_EQ(OutputLine(output, "files restored"), "1") << output;
    EXPECT_EQ(OutputLine(output, "files unchanged"), "11") << output;
}

// The names a Linux user has, through a chain of a full and an incremental run, come back byte for
// byte below --to: a backslash and a colon are characters of a name, not separators or drives.
TEST(BackupBenchRestore, AChainOfALinuxUsersNamesComesBackByteForByte) {
    testsupport::TempDir dir;
    const std::string deep = "d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11/d12/";
    const std::vector<std::string> names = {"with space.txt", "back\\slash.txt", "back/slash.txt", "a:colon.txt",
                                            ":colon first", "#hash", "star*.txt", "-leading dash",
                                            "ñandú ünïcode.txt", std::string(255, 'n'), deep + "deep.txt"};
    for (const std::string& name : names)
        dir.WriteFile("data/" + name, "content of " + name);
    std::string output;
    std::string errors;
    std::vector<std::string> run = {QB_BACKUPBENCH, "run", "--home", dir / "home", "--root", dir / "data",
                                    "--target", dir / "target", "--unthrottled", "--type"};
    std::vector<std::string> argv = run;
    argv.push_back("full");
    ASSERT_EQ(testsupport::RunProgram(argv, &output, &errors), 0) << output << errors;
    dir.WriteFile("data/" + deep + "new:one\\.txt", "new in the incremental run");
    std::set<std::string> first;
    for (const auto& item : fs::directory_iterator(dir / "target"))
        first.insert(item.path().string());
    argv = run;
    argv.push_back("incremental");
    ASSERT_EQ(testsupport::RunProgram(argv, &output, &errors), 0) << output << errors;
    std::string newest;  // the incremental run's archive
    for (const auto& item : fs::directory_iterator(dir / "target")) {
        if (!first.contains(item.path().string()))
            newest = item.path().string();
    }
    ASSERT_TRUE(newest.ends_with(".zip")) << newest;

    ASSERT_EQ(testsupport::RunProgram({QB_BACKUPBENCH, "restore", "--home", dir / "home2", "--archive", newest, "--to",
                                       dir / "out"},
                                      &output, &errors),
              0)
        << output << errors;
    EXPECT_EQ(OutputLine(output, "files failed"), "0") << output;
    std::map<std::string, std::string> expected;
    std::map<std::string, std::string> restored;
    for (const auto& [root, tree] : {std::pair{dir / "data", &expected}, std::pair{dir / "out", &restored}}) {
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            if (item.is_regular_file())
                (*tree)[fs::relative(item.path(), root).string()] = testsupport::ReadWholeFile(item.path());
        }
    }
    EXPECT_EQ(restored, expected);
}

}  // namespace
