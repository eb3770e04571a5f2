// The restore without windows finds the catalogue in the newest archive whatever the case of its
// name: an archive whose entry was renamed "LASTFILESLIST.LST" (as a tool for systems whose names
// have no case may leave it) restores as the archive the run wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/bench/backup/OutputLine.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::OutputLine;

// The catalogue entry of the archive taken out with unzip and put back by zip under `name`.
void RenameCatalogueEntry(const std::string& archive, const std::string& name, const std::string& craft) {
    std::string catalogue;
    std::string output;
    ASSERT_EQ(testsupport::RunProgram({"unzip", "-p", archive, "LastFilesList.lst"}, &catalogue, &output), 0) << output;
    fs::create_directories(craft);
    std::ofstream(craft + "/" + name, std::ios::binary) << catalogue;
    ASSERT_EQ(testsupport::RunProgram({"zip", "-q", "-d", archive, "LastFilesList.lst"}, &output, &output), 0) << output;
    ASSERT_EQ(testsupport::RunProgram({"zip", "-q", "-j", archive, craft + "/" + name}, &output, &output), 0) << output;
    ASSERT_EQ(testsupport::RunProgram({"unzip", "-l", archive}, &output, &output), 0) << output;
    ASSERT_NE(output.find(name), std::string::npos) << output;
    ASSERT_EQ(output.find("LastFilesList.lst"), std::string::npos) << output;
}

TEST(BackupBenchRestoreCatalogue, TheCatalogueIsFoundWhateverTheCaseOfItsName) {
    testsupport::TempDir dir;
    dir.WriteFile("data/a.txt", "first file");
    dir.WriteFile("data/sub/b.txt", "second file");
    const std::vector<std::string> backup = {QB_BACKUPBENCH, "run",         "--home",   dir / "home",
                                             "--root",       dir / "data",  "--type",   "full",
                                             "--target",     dir / "target", "--unthrottled"};
    std::string output;
    std::string errors;
    ASSERT_EQ(testsupport::RunProgram(backup, &output, &errors), 0) << output << errors;
    const std::string archive = testsupport::ArchiveIn(dir / "target");
    ASSERT_TRUE(archive.ends_with(".zip")) << archive;
    RenameCatalogueEntry(archive, "LASTFILESLIST.LST", dir / "craft");

    const std::vector<std::string> restore = {QB_BACKUPBENCH, "restore", "--home", dir / "home2",
                                              "--archive",    archive,   "--to",   dir / "out"};
    ASSERT_EQ(testsupport::RunProgram(restore, &output, &errors), 0) << output << errors;
    EXPECT_EQ(OutputLine(output, "result"), "0") << output;
    EXPECT_EQ(OutputLine(output, "files restored"), "2") << output;
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/a.txt"), "first file");
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/sub/b.txt"), "second file");
}

}  // namespace
