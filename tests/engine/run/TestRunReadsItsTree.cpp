// A run reads only the files its collect chose, where they lie in the root's tree: a folder swapped
// for a link, or a file that another one replaced, after the collect and before the write is left out
// with a warning naming it; nothing from outside the tree reaches the archive, and the rest is stored.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/engine/run/TreeChangeRun.h"

namespace fs = std::filesystem;

namespace {

// The tree as the collect sees it, and beside it a folder of the same names with other bytes.
const std::map<std::string, std::string> kTreeFiles = {
    {"keep.txt", "mine keep"},
    {"sub/a.txt", "mine a"},
    {"sub/b.txt", "mine b"},
    {"sub/deep/c.txt", "mine c"},
    {"other/o.txt", "mine o"},
};
constexpr const char* kOutsideBytes = "OUTSIDE the tree";

struct TreeChange {
    const char* name;
    // What happens to the tree at `tree` between the collect and the write; `outside` holds files of
    // the tree's names.
    void (*change)(const std::string& tree, const std::string& outside);
    std::vector<std::string> leftOut;  // relative to the tree
    const char* why;                    // the reason its warning gives
};

void PrintTo(const TreeChange& change, std::ostream* out) { *out << change.name; }

void MoveAsideAndLink(const std::string& folder, const std::string& target) {
    ASSERT_EQ(std::rename(folder.c_str(), (folder + ".moved").c_str()), 0) << folder;
    ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0) << folder;
}

const TreeChange kChanges[] = {
    {"FolderSwappedForLinkOutside",
     [](const std::string& tree, const std::string& outside) { MoveAsideAndLink(tree + "/sub", outside); },
     {"sub/a.txt", "sub/b.txt", "sub/deep/c.txt"},
     "a link stands where a folder belongs"},
    {"DeepFolderSwappedForLinkOutside",
     [](const std::string& tree, const std::string& outside) { MoveAsideAndLink(tree + "/sub/deep", outside + "/deep"); },
     {"sub/deep/c.txt"},
     "a link stands where a folder belongs"},
    {"FileReplacedByAnother",
     [](const std::string& tree, const std::string&) {
         std::ofstream(tree + "/keep.new") << "written later";
         ASSERT_EQ(std::rename((tree + "/keep.new").c_str(), (tree + "/keep.txt").c_str()), 0);
     },
     {"keep.txt"},
     "another file stands in its place"},
    {"FileSwappedForOwnLinkOutside",
     [](const std::string& tree, const std::string& outside) {
         ASSERT_EQ(unlink((tree + "/keep.txt").c_str()), 0);
         ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (tree + "/keep.txt").c_str()), 0);
     },
     {"keep.txt"},
     "another file stands in its place"},
};

class RunReadsItsTree : public ::testing::TestWithParam<TreeChange> {};

TEST_P(RunReadsItsTree, AFileChangedAfterTheCollectIsLeftOutAndNamed) {
    const TreeChange& change = GetParam();
    testsupport::TreeChangeHome home;
    const std::string outside = home.dir / "outside";
    for (const auto& [relative, content] : kTreeFiles) {
        home.dir.WriteFile("tree/" + relative, content);
        home.dir.WriteFile("outside/" + fs::path(relative).filename().string(), kOutsideBytes);
    }
    home.dir.WriteFile("outside/deep/c.txt", kOutsideBytes);
    home.starter.afterCollect = [&] { change.change(home.Tree(), outside); };

    const testsupport::TreeRunEnd end = home.Run();

    EXPECT_EQ(end.result, CZkBackupThread::kResultOk);
    EXPECT_EQ(end.errors, 0) << home.Log();
    EXPECT_EQ(end.warnings, static_cast<int>(change.leftOut.size())) << home.Log();
    std::map<std::string, std::string> wanted = kTreeFiles;
    for (const std::string& relative : change.leftOut) {
        wanted.erase(relative);
        EXPECT_TRUE(home.Logged("No se guarda [" + home.Tree() + "/" + relative + "]: cambió desde que se seleccionó (" +
                                change.why))
            << relative << "\n"
            << home.Log();
    }
    EXPECT_EQ(home.Archived(), wanted);
}

INSTANTIATE_TEST_SUITE_P(Changes, RunReadsItsTree, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<TreeChange>& info) { return std::string(info.param.name); });

}  // namespace
