// Paths below a chosen folder reached by descriptors: folders made and opened part by part, never
// through a link or anything else standing where a folder belongs.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileIdentity.h"
#include "platform/core/RootFolder.h"
#include "tests/support/OtherUser.h"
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
    EXPECT_FALSE(RootFolder::Open(dir / "not/there"));
    EXPECT_TRUE(RootFolder::Open(dir / "not/there", true));
    EXPECT_TRUE(fs::is_directory(dir / "not/there"));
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
                EXPECT_EQ(opened.GetError().ReasonCode(), platform::ErrorReason::LinkInPlaceOfFolder);
            }
        }
    }
    EXPECT_FALSE(fs::exists(dir / "outside/new"));
    EXPECT_FALSE(fs::exists(dir / "chosen/real/x"));
}

// The folder's own path: a link on it is followed only as the link rule allows (this process's
// own link, or one whose owner owns what it leads to), and below a chosen folder not at all. The
// other user's links are planted by the super user, who gives them away.
TEST(RootFolder, ALinkOnTheFoldersOwnPathIsFollowedOnlyAsTheLinkRuleAllows) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super user to give links to another user";
    testsupport::TempDir dir;
    fs::create_directories(dir / "mine/docs");    // this process's own
    fs::create_directories(dir / "hers/docs");    // the other user's own
    ASSERT_EQ(chown((dir / "hers").c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    ASSERT_EQ(chown((dir / "hers/docs").c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    const auto plant = [&](const std::string& name, const std::string& to, bool hers) {
        fs::create_symlink(to, dir / name);
        if (hers) {
            ASSERT_EQ(lchown((dir / name).c_str(), testsupport::kNobody, testsupport::kNobody), 0);
        }
    };
    plant("my-link", dir / "mine", false);
    plant("her-link-to-mine", dir / "mine", true);
    plant("her-link-to-hers", dir / "hers", true);
    plant("chosen", dir / "mine", false);
    struct Case {
        const char* path;
        const char* chosen;
        const char* failedAt;  // "" when it opens
        platform::ErrorReason reason;
    };
    using platform::ErrorReason;
    for (const Case c : {Case{"my-link/docs", "", "", ErrorReason::None},
                         Case{"her-link-to-hers/docs", "", "", ErrorReason::None},
                         Case{"her-link-to-mine/docs", "", "her-link-to-mine", ErrorReason::LinkNotFollowed},
                         Case{"her-link-to-mine/docs/new", "", "her-link-to-mine", ErrorReason::LinkNotFollowed},
                         Case{"chosen/docs", "chosen", "", ErrorReason::None},
                         Case{"her-link-to-mine/docs", "her-link-to-mine", "her-link-to-mine",
                              ErrorReason::LinkNotFollowed},
                         Case{"my-link/docs", "", "", ErrorReason::None},
                         Case{"my-link/docs", "/", "my-link", ErrorReason::LinkInPlaceOfFolder},
                         Case{"my-link/docs/new", ".", "my-link", ErrorReason::LinkInPlaceOfFolder}}) {
        for (const bool create : {false, true}) {
            const std::string chosen = *c.chosen == '\0' ? std::string()
                                       : *c.chosen == '/' ? std::string("/")
                                       : *c.chosen == '.' ? dir.Path()
                                                          : dir / c.chosen;
            const Result<RootFolder> opened = RootFolder::Open(dir / c.path, create, chosen);
            const std::string what = std::string(c.path) + " below [" + chosen + "]";
            if (*c.failedAt == '\0') {
                EXPECT_TRUE(opened) << what << ": " << opened.GetError().Text();
                continue;
            }
            ASSERT_FALSE(opened) << what;
            EXPECT_EQ(opened.GetError().SystemCode(), ELOOP) << what;
            EXPECT_EQ(opened.GetError().Path(), dir / c.failedAt) << what;
            EXPECT_EQ(opened.GetError().ReasonCode(), c.reason) << what;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "mine/docs/new"));
}

// A ".." after a link on the folder's path leads above the link's target, as the system takes the
// path ("to" a link to "real/sub"): "to/../held" opens "real/held", the folder open(2) reaches and
// the path is seen to hold; a folder missing there is made there, none beside the link.
TEST(RootFolder, ADotDotAfterALinkLeadsWhereTheSystemTakesIt) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "real/sub");
    fs::create_directories(dir / "real/held");
    fs::create_directories(dir / "held");
    fs::create_directory_symlink(dir / "real/sub", dir / "to");
    for (const char* name : {"held", "new"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / "to/../" + name;
        const Result<RootFolder> opened = RootFolder::Open(path, true);
        ASSERT_TRUE(opened) << opened.GetError().Text();
        struct stat reached {};
        ASSERT_EQ(stat(path.c_str(), &reached), 0);
        EXPECT_EQ(IdentityOf(opened->Descriptor(), path).Value(), IdentityOf(reached));
        EXPECT_TRUE(PathHoldsFolder(path, opened->Descriptor(), true).Value());
        EXPECT_TRUE(fs::is_directory(dir / "real/" + name));
    }
    EXPECT_FALSE(fs::exists(dir / "new"));
}

}  // namespace
