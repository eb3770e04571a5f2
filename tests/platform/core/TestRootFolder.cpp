// Paths below a chosen folder reached by descriptors: folders made and opened part by part, never
// through a link or anything else standing where a folder belongs.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/core/RootFolder.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

TEST(RootFolder, MakesAndOpensFoldersBelowTheChosenOne) {
    testsupport::TempDir dir;
    Result<RootFolder> root = RootFolder::Open(dir / "chosen", true);
    ASSERT_TRUE(root) << root.GetError().Text();
    Result<UniqueFd> made = root->OpenFolder("a/b c/d", true);
    ASSERT_TRUE(made) << made.GetError().Text();
    EXPECT_TRUE(fs::is_directory(dir / "chosen/a/b c/d"));
    struct stat byPath {};
    ASSERT_EQ(stat((dir / "chosen/a/b c/d").c_str(), &byPath), 0);
    const Result<FileIdentity> identity = IdentityOf(*made, "d");
    ASSERT_TRUE(identity);
    EXPECT_EQ(*identity, (FileIdentity{static_cast<uint64_t>(byPath.st_dev), static_cast<uint64_t>(byPath.st_ino)}));
    EXPECT_TRUE(root->OpenFolder("a/b c"));
    EXPECT_EQ(root->OpenFolder("a/missing").GetError().SystemCode(), ENOENT);
    Result<RootFolder::Parent> parent = root->OpenParent("a/b c/file.txt");
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->name, "file.txt");
    EXPECT_FALSE(RootFolder::Open(dir / "not/there", true));
}

// A link, to a folder inside the chosen one or outside it, and a file, where a folder belongs.
TEST(RootFolder, NothingButAFolderIsTakenForAFolder) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "chosen/real");
    fs::create_directories(dir / "outside");
    fs::create_symlink(dir / "outside", dir / "chosen/out");
    fs::create_symlink("real", dir / "chosen/in");
    dir.WriteFile("chosen/file", "x");
    Result<RootFolder> root = RootFolder::Open(dir / "chosen");
    ASSERT_TRUE(root);
    struct Case {
        const char* relative;
        int code;
        const char* failedAt;
    };
    for (const Case c : {Case{"out", ELOOP, "out"}, Case{"out/new", ELOOP, "out"}, Case{"in/x", ELOOP, "in"},
                         Case{"real/../out", EINVAL, "real/.."}, Case{"file/x", ENOTDIR, "file"}}) {
        for (const bool create : {false, true}) {
            const Result<UniqueFd> opened = root->OpenFolder(c.relative, create);
            ASSERT_FALSE(opened) << c.relative;
            EXPECT_EQ(opened.GetError().SystemCode(), c.code) << c.relative << ": " << opened.GetError().Text();
            EXPECT_EQ(opened.GetError().Path(), dir / "chosen/" + c.failedAt) << c.relative;
            if (c.code == ELOOP) {
                EXPECT_EQ(opened.GetError().Reason(), kLinkInPlaceOfFolder);
            }
        }
    }
    EXPECT_FALSE(fs::exists(dir / "outside/new"));
    EXPECT_FALSE(fs::exists(dir / "chosen/real/x"));
}

}  // namespace
