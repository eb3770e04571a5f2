// A file's identity, and whether a path still holds a folder held open: moved away, replaced, a
// link put at its name or on its way, a path too long for one look-up.

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileIdentity.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

UniqueFd OpenFolder(const std::string& path) {
    return UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TEST(FileIdentity, OfADescriptorAndOfItsStatAlike) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f", "x");
    const UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    const Result<FileIdentity> identity = IdentityOf(fd, file);
    ASSERT_TRUE(identity);
    EXPECT_TRUE(identity->IsKnown());
    EXPECT_EQ(*identity, IdentityOf(st));
    EXPECT_EQ(IdentityOrNone(fd), *identity);
    EXPECT_FALSE(IdentityOrNone(UniqueFd()).IsKnown());
    EXPECT_FALSE(IdentityOf(UniqueFd(), file));
}

// `held` is open on "dir/a/held" before `change` runs; the path is then looked at, with a link at
// the folder's own name followed (as a folder is reached) and not (as a name must hold it).
TEST(FileIdentity, PathHoldsTheFolderOnlyWhileItLeadsToIt) {
    struct Case {
        const char* what;
        std::function<void(const testsupport::TempDir&)> change;
        bool throughLinkAtName;
        bool atNameItself;
    };
    const Case cases[] = {
        {"untouched", [](const testsupport::TempDir&) {}, true, true},
        {"moved away",
         [](const testsupport::TempDir& d) { fs::rename(d / "a/held", d / "a/moved"); }, false, false},
        {"another folder at its name",
         [](const testsupport::TempDir& d) {
             fs::rename(d / "a/held", d / "a/moved");
             fs::create_directory(d / "a/held");
         },
         false, false},
        {"a link at its name to it",
         [](const testsupport::TempDir& d) {
             fs::rename(d / "a/held", d / "a/moved");
             fs::create_directory_symlink("moved", d / "a/held");
         },
         true, false},
        {"a link on its way to the folder above it",
         [](const testsupport::TempDir& d) {
             fs::rename(d / "a", d / "b");
             fs::create_directory_symlink("b", d / "a");
         },
         true, true},
        {"the folder above it gone",
         [](const testsupport::TempDir& d) { fs::rename(d / "a", d / "b"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        fs::create_directories(dir / "a/held");
        const UniqueFd held = OpenFolder(dir / "a/held");
        ASSERT_TRUE(held);
        c.change(dir);
        const Result<bool> reached = PathHoldsFolder(dir / "a/held", held, true);
        const Result<bool> named = PathHoldsFolder(dir / "a/held", held, false);
        ASSERT_TRUE(reached && named);
        EXPECT_EQ(*reached, c.throughLinkAtName);
        EXPECT_EQ(*named, c.atNameItself);
    }
}

// Another spelling of the path of a folder held ("a/held/", "a//held", "a/./held", "b/../a/held",
// "a/held/../held") holds it as the plain one does, whether or not a link stands on its way ("a" a
// link to "real").
TEST(FileIdentity, PathHoldsTheFolderHoweverItIsSpelt) {
    for (const bool linkOnTheWay : {false, true}) {
        testsupport::TempDir dir;
        fs::create_directories(dir / "real/held");
        fs::create_directories(dir / "b");
        if (linkOnTheWay)
            fs::create_directory_symlink("real", dir / "a");
        else
            fs::rename(dir / "real", dir / "a");
        const UniqueFd held = OpenFolder(dir / "a/held");
        ASSERT_TRUE(held);
        for (const char* spelling : {"a/held", "a/held/", "a//held", "a/./held", "b/../a/held", "a/held/../held", "a/held//"}) {
            SCOPED_TRACE(std::string(spelling) + (linkOnTheWay ? ", a link on the way" : ""));
            const Result<bool> reached = PathHoldsFolder(dir / spelling, held, true);
            const Result<bool> named = PathHoldsFolder(dir / spelling, held, false);
            ASSERT_TRUE(reached && named);
            EXPECT_TRUE(*reached);
            EXPECT_TRUE(*named);
        }
    }
}

// A ".." that follows a link leads where the system takes it: to the folder above the link's
// target, not to the folder the link stands in. "dir/to/../held" ("to" a link to "real/sub") holds
// "real/held" and not "dir/held", as every other program reads that path.
TEST(FileIdentity, DotDotAfterALinkLeadsAboveTheLinksTarget) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "real/sub");
    fs::create_directories(dir / "real/held");
    fs::create_directories(dir / "held");
    fs::create_directory_symlink(dir / "real/sub", dir / "to");
    const UniqueFd there = OpenFolder(dir / "real/held");
    const UniqueFd beside = OpenFolder(dir / "held");
    ASSERT_TRUE(there && beside);
    for (const bool linkAtName : {true, false}) {
        SCOPED_TRACE(linkAtName ? "a link at the name followed" : "the name itself");
        EXPECT_TRUE(PathHoldsFolder(dir / "to/../held", there, linkAtName).Value());
        EXPECT_FALSE(PathHoldsFolder(dir / "to/../held", beside, linkAtName).Value());
    }
}

// Longer than one look-up takes (PATH_MAX): looked at a part at a time from '/'.
TEST(FileIdentity, PathTooLongForOneLookIsWalked) {
    testsupport::TempDir dir;
    const std::string part(200, 'p');
    std::string path = dir.Path();
    UniqueFd folder = OpenFolder(path);
    for (int depth = 0; depth < 24; ++depth) {
        ASSERT_EQ(mkdirat(folder.Get(), part.c_str(), 0700), 0);
        folder.Reset(openat(folder.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder);
        path += "/" + part;
    }
    ASSERT_GT(path.size(), size_t{PATH_MAX});
    const Result<bool> reached = PathHoldsFolder(path, folder, true);
    const Result<bool> named = PathHoldsFolder(path, folder, false);
    ASSERT_TRUE(reached && named);
    EXPECT_TRUE(*reached);
    EXPECT_TRUE(*named);
    EXPECT_FALSE(PathHoldsFolder(path + "/" + part, folder, true).Value());
    // the deep folders go before the TempDir's own removal, which takes paths of any length
    for (int depth = 24; depth > 0; --depth) {
        UniqueFd above(openat(folder.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        (void)unlinkat(above.Get(), part.c_str(), AT_REMOVEDIR);
        folder = std::move(above);
    }
}

}  // namespace
