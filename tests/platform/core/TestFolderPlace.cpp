#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>
#include <sys/mount.h>

#include "platform/core/FolderPlace.h"
#include "tests/support/BindMount.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// The host's mount table; one that cannot be read fails the test that asked for it.
std::vector<MountInfo> HostMountTable() {
    const Result<std::vector<MountInfo>> mounts = ReadMounts();
    EXPECT_TRUE(mounts) << mounts.GetError().Text();
    return mounts ? *mounts : std::vector<MountInfo>();
}

}  // namespace

TEST(FolderPlaceTest, APathHasOneSpelling) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "/a/b"},     {"/a//b", "/a/b"},   {"//a/b/", "/a/b"}, {"/a/./b/.", "/a/b"},
        {"/a/b///", "/a/b"},  {"/", "/"},          {"//", "/"},        {"/a/../b", "/a/../b"},
        {"a//b/", "a/b"},     {"", ""},
    };
    for (const auto& [typed, normal] : cases)
        EXPECT_EQ(NormalFolderPath(typed), normal) << typed;
}

TEST(FolderPlaceTest, LinksAndSpellingsReachTheSameFolder) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "a/b");
    std::filesystem::create_directory_symlink(dir / "a", dir / "link");
    const std::vector<MountInfo> mounts = HostMountTable();
    const auto of = [&mounts](const std::string& path) { return FolderPlace::Of(path, mounts); };
    const FolderPlace a = of(dir / "a");
    EXPECT_TRUE(of(dir / "link").IsSame(a));
    EXPECT_TRUE(of(dir.Path() + "//a/").IsSame(a));
    EXPECT_TRUE(of(dir / "link/b").IsWithin(a));
    EXPECT_FALSE(a.IsWithin(of(dir / "link/b")));
    EXPECT_TRUE(of(dir / "link/b/new/deeper").IsWithin(of(dir / "a/b/new")));
    EXPECT_FALSE(of(dir / "a/b/newer").IsWithin(of(dir / "a/b/new")));
    EXPECT_FALSE(of(dir / "a/b").IsWithin(of(dir / "a/b/new")));
}

// A folder bind-mounted at a second place is one folder at both: what lies below either place lies
// below the folder, and the mount point lies in every folder that holds the mount's source.
TEST(FolderPlaceTest, ABindMountIsTheFolderItShows) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* source;      // bound at `mountPoint`, both below the test's folder
        const char* mountPoint;
        const char* folder;      // asked whether it lies within `container`
        const char* container;
        bool within;
    } cases[] = {
        {"bound beside its folder", "data/docs", "bindDocs", "bindDocs", "data", true},
        {"below a place bound beside", "data/docs", "bindDocs", "bindDocs/deep", "data", true},
        {"missing below a place bound beside", "data/docs", "bindDocs", "bindDocs/new", "data/docs", true},
        {"holding a bound place", "data/docs", "bindDocs", "data", "bindDocs", false},
        {"mounted inside another", "other", "data/mnt", "other", "data", true},
        {"below one mounted inside another", "other", "data/mnt", "other/deep", "data", true},
        {"mounted inside, the other way", "other", "data/mnt", "data", "other", false},
        {"a sibling of the bound folder", "data/docs", "bindDocs", "data/music", "bindDocs", false},
        {"two folders apart", "other", "bindDocs", "other", "data", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        for (const char* folder : {"data/docs/deep", "data/music", "data/mnt", "other/deep", "bindDocs"})
            fs::create_directories(dir / folder);
        const testsupport::BindMount bound(dir / c.source, dir / c.mountPoint);
        if (!bound.Skip().empty())
            GTEST_SKIP() << bound.Skip();
        const std::vector<MountInfo> mounts = HostMountTable();
        EXPECT_EQ(FolderPlace::Of(dir / c.folder, mounts).IsWithin(FolderPlace::Of(dir / c.container, mounts)),
                  c.within);
    }
}

// The place a mount covers shows the mount's files: a folder there, bound elsewhere, is not seen
// at the covered place.
TEST(FolderPlaceTest, APlaceCoveredByAnotherMountIsNotThere) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    for (const char* folder : {"data/docs", "covering", "bindDocs"})
        fs::create_directories(dir / folder);
    const testsupport::BindMount bound(dir / "data/docs", dir / "bindDocs");
    const testsupport::BindMount covered(dir / "covering", dir / "data");
    if (!bound.Skip().empty() || !covered.Skip().empty())
        GTEST_SKIP() << bound.Skip() << covered.Skip();
    const std::vector<MountInfo> mounts = HostMountTable();
    EXPECT_FALSE(FolderPlace::Of(dir / "bindDocs", mounts).IsWithin(FolderPlace::Of(dir / "data", mounts)));
}

// One file system mounted at two places (a disk mounted twice) holds the same folders at both: a
// folder seen at the second place lies in a folder that holds the first.
TEST(FolderPlaceTest, ADiskMountedTwiceHoldsOneFolderAtBothPlaces) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    testsupport::TempDir elsewhere;
    testsupport::LoopMount disk(dir, dir / "disk");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    fs::create_directories(dir / "disk/docs/deep");
    fs::create_directories(elsewhere / "again");
    ASSERT_EQ(mount(disk.Device().c_str(), (elsewhere / "again").c_str(), "ext4", 0, nullptr), 0)
        << std::strerror(errno);
    const std::unique_ptr<const std::string, void (*)(const std::string*)> unmount(
        new std::string(elsewhere / "again"), [](const std::string* point) {
            umount2(point->c_str(), MNT_DETACH);
            delete point;
        });
    const std::vector<MountInfo> mounts = HostMountTable();
    const auto of = [&mounts](const std::string& path) { return FolderPlace::Of(path, mounts); };
    EXPECT_TRUE(of(elsewhere / "again/docs").IsWithin(of(dir.Path())));
    EXPECT_TRUE(of(elsewhere / "again/docs/deep").IsWithin(of(dir / "disk/docs")));
    EXPECT_TRUE(of(elsewhere / "again/docs").IsSame(of(dir / "disk/docs")));
    EXPECT_FALSE(of(dir.Path()).IsWithin(of(elsewhere / "again")));
}

// Other ways to one folder through the mount table: a bind of a folder above it, a chain of binds,
// a recursive bind that brings the mounts below its source, names the table writes escaped, a link
// to a bind, and a file system mounted at two places.
TEST(FolderPlaceTest, EveryWayThroughTheMountTableReachesTheFolder) {
    namespace fs = std::filesystem;
    struct Bind {
        const char* source;
        const char* mountPoint;
        bool recursive = false;
    };
    struct Case {
        const char* name;
        std::vector<Bind> binds;  // made in order, below the test's folder
        const char* folder;
        const char* container;
        bool within;
    } cases[] = {
        {"a bind of a folder above", {{"data", "up"}}, "up/docs/deep", "data/docs", true},
        {"a bind of a folder above, reversed", {{"data", "up"}}, "data/docs/deep", "up/docs", true},
        {"a chain of binds", {{"data", "up"}, {"up/docs", "bindDocs"}}, "bindDocs/deep", "data/docs", true},
        {"a chain of binds, to the middle", {{"data", "up"}, {"up/docs", "bindDocs"}}, "bindDocs", "up", true},
        {"a recursive bind with a mount inside", {{"other", "data/mnt"}, {"data", "up", true}}, "up/mnt/deep",
         "other", true},
        {"a recursive bind, the mount below", {{"other", "data/mnt"}, {"data", "up", true}}, "other", "up", true},
        {"names with spaces and a backslash", {{"data/docs", "with sp\\ace\ttab"}}, "with sp\\ace\ttab/deep",
         "data", true},
        {"a source with spaces", {{"data/a b", "bindDocs"}}, "bindDocs", "data/a b", true},
        {"a link to a bind", {{"data/docs", "bindDocs"}}, "linkToBind/deep", "data", true},
        {"a link to a bind, apart", {{"data/docs", "bindDocs"}}, "linkToBind", "other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        for (const char* folder : {"data/docs/deep", "data/a b", "data/mnt", "other/deep", "bindDocs", "up",
                                   "with sp\\ace\ttab"})
            fs::create_directories(dir / folder);
        fs::create_directory_symlink(dir / "bindDocs", dir / "linkToBind");
        std::vector<std::unique_ptr<testsupport::BindMount>> bound;
        for (const Bind& b : c.binds) {
            bound.push_back(std::make_unique<testsupport::BindMount>(dir / b.source, dir / b.mountPoint, b.recursive));
            if (!bound.back()->Skip().empty())
                GTEST_SKIP() << bound.back()->Skip();
        }
        const std::vector<MountInfo> mounts = HostMountTable();
        EXPECT_EQ(FolderPlace::Of(dir / c.folder, mounts).IsWithin(FolderPlace::Of(dir / c.container, mounts)),
                  c.within);
        while (!bound.empty())
            bound.pop_back();
    }
}
