// The restore without windows finds the catalogue in the newest archive whatever the case of its
// name: an archive whose entry was renamed "LASTFILESLIST.LST" (as a tool for systems whose names
// have no case may leave it) restores as the archive the run wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/bench/backup/OutputLine.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::OutputLine;

TEST(BackupBenchRestoreCatalogue, TheCatalogueIsFoundWhateverTheCaseOfItsName) {
    testsupport::TempDir dir;
    dir.WriteFile("data/a.txt", "first file");
    dir.WriteFile("data/sub/b.txt", "second file");
    std::string output;
    std::string errors;
    ASSERT_EQ(testsupport::RunProgram({QB_BACKUPBENCH, "run", "--home", dir / "home", "--root", dir / "data", "--type",
                                       "full", "--target", dir / "target", "--unthrottled"},
                                      &output, &errors),
              0)
        << output << errors;
    const std::string archive = testsupport::ArchiveIn(dir / "target");
    ASSERT_TRUE(archive.ends_with(".zip")) << archive;
    // the catalogue taken out, and put back under the name in capitals
    std::string catalogue;
    ASSERT_EQ(testsupport::RunProgram({"unzip", "-p", archive, "LastFilesList.lst"}, &catalogue, &errors), 0) << errors;
    fs::create_directories(dir / "craft");
    std::ofstream(dir / "craft/LASTFILESLIST.LST", std::ios::binary) << catalogue;
    ASSERT_EQ(testsupport::RunProgram({"zip", "-q", "-d", archive, "LastFilesList.lst"}, &output, &errors), 0)
        << output << errors;
    ASSERT_EQ(testsupport::RunProgram({"zip", "-q", "-j", archive, dir / "craft/LASTFILESLIST.LST"}, &output, &errors),
              0)
        << output << errors;
    ASSERT_EQ(testsupport::RunProgram({"unzip", "-l", archive}, &output, &errors), 0) << errors;
    ASSERT_NE(output.find("LASTFILESLIST.LST"), std::string::npos) << output;
    ASSERT_EQ(output.find("LastFilesList.lst"), std::string::npos) << output;

    ASSERT_EQ(testsupport::RunProgram({QB_BACKUPBENCH, "restore", "--home", dir / "home2", "--archive", archive, "--to",
                                       dir / "out"},
                                      &output, &errors),
              0)
        << output << errors;
    EXPECT_EQ(OutputLine(output, "result"), "0") << output;
    EXPECT_EQ(OutputLine(output, "files restored"), "2") << output;
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/a.txt"), "first file");
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/sub/b.txt"), "second file");
}

}  // namespace
