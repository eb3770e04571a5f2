// Where the restore without windows puts the root folders: below --to, each by its own path, as
// the restore window's worker places them; a root the catalogue gives as a relative path is
// refused and named, and nothing lands beside the folder asked for.

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(BackupBenchRestoreRoots, ARelativeRootOfACraftedCatalogueIsRefused) {
    testsupport::TempDir dir;
    dir.WriteFile("a/kept.txt", "kept");
    dir.WriteFile("b/crafted.txt", "would land beside the destination");
    std::string output;
    std::string errors;
    ASSERT_EQ(testsupport::RunProgram({QB_BACKUPBENCH, "run", "--home", dir / "home", "--root", dir / "a", "--root",
                                       dir / "b", "--type", "full", "--target", dir / "target", "--unthrottled"},
                                      &output, &errors),
              0)
        << output << errors;
    const std::string archive = testsupport::ArchiveIn(dir / "target");
    ASSERT_TRUE(archive.ends_with(".zip")) << archive;

    // The catalogue in the archive made to name the second root "relative/".
    fs::create_directories(dir / "craft");
    std::string catalogue;
    ASSERT_EQ(testsupport::RunProgram({"unzip", "-p", archive, "LastFilesList.lst"}, &catalogue, &errors), 0) << errors;
    const std::string root = std::string(";") + (dir / "b") + "/";
    const size_t at = catalogue.find(root);
    ASSERT_NE(at, std::string::npos) << catalogue;
    catalogue.replace(at, root.size(), ";relative/");
    std::ofstream(dir / "craft/LastFilesList.lst", std::ios::binary) << catalogue;
    ASSERT_EQ(testsupport::RunProgram({"zip", "-q", "-j", archive, dir / "craft/LastFilesList.lst"}, &output, &errors), 0)
        << output << errors;

    const std::string into = dir / "out";
    ASSERT_EQ(testsupport::RunProgram({QB_BACKUPBENCH, "restore", "--home", dir / "home2", "--archive", archive, "--to",
                                       into},
                                      &output, &errors),
              1)
        << output << errors;
    EXPECT_EQ(OutputLine(output, "files restored"), "1") << output;
    EXPECT_EQ(OutputLine(output, "files failed"), "1") << output;
    EXPECT_EQ(testsupport::ReadWholeFile(into + (dir / "a/kept.txt")), "kept");
    EXPECT_NE(errors.find("relative/crafted.txt"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(into + "relative")) << "written beside the destination";
    EXPECT_FALSE(fs::exists("relative"));
    std::vector<std::string> besides;
    for (const auto& item : fs::directory_iterator(dir.Path()))
        besides.push_back(item.path().filename().string());
    std::sort(besides.begin(), besides.end());
    EXPECT_EQ(besides, (std::vector<std::string>{"a", "b", "craft", "home", "home2", "out", "target"}));
}

}  // namespace
