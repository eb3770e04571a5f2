#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <filesystem>
#include <string>

#include "platform/core/FileUtil.h"
#include "platform/core/TargetFolder.h"
#include "tests/support/DefaultAcl.h"
#include "tests/support/FuseMount.h"
#include "tests/support/TempDir.h"

using platform::AtomicFile;
using platform::TargetFolder;
using platform::UniqueFd;
using testsupport::TempDir;

namespace {

std::shared_ptr<const TargetFolder> HoldAt(const std::string& path) {
    return TargetFolder::Hold(UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

platform::FileIdentity IdentityAt(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return platform::IdentityOf(st);
}


}  // namespace

// What the folder is and how its file system takes flushes is learnt as it is held, and a file made
// there follows it: on a FUSE mirror every file is flushed before its name.
TEST(TargetFolder, ItsFactsAreTheFoldersAsHeldAndFilesMadeThereFollowThem) {
    TempDir dir;
    std::filesystem::create_directories(dir / "local");
    std::filesystem::create_directories(dir / "acl");
    const bool acl = testsupport::SetDefaultAclWithoutOthers(dir / "acl");
    testsupport::FuseMount mirror(dir / "local", dir / "mirror");
    const struct {
        std::string path;
        bool reaches;
        bool takesModes;
        const char* skip;
    } cases[] = {
        {dir / "local", true, true, ""},
        {dir / "acl", true, !acl, ""},
        {dir / "mirror", false, true, mirror.Skip().c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (*c.skip) {
            std::cout << "skipped: " << c.skip << "\n";
            continue;
        }
        const std::shared_ptr<const TargetFolder> folder = HoldAt(c.path);
        ASSERT_TRUE(folder->IsOpen());
        EXPECT_EQ(folder->Identity(), IdentityAt(c.path));
        EXPECT_EQ(folder->Device(), IdentityAt(c.path).device);
        EXPECT_EQ(folder->SyncfsReaches(), c.reaches);
        EXPECT_EQ(folder->ClosesQuietly(), c.reaches);
        EXPECT_EQ(folder->TakesModes(), c.takesModes);
        AtomicFile file;
        ASSERT_TRUE(file.OpenIn(folder, c.path + "/file", 0644, AtomicFile::Durability::failureSafe))
            << file.GetError().Text();
        EXPECT_EQ(file.FlushesBeforeItsName(), !c.reaches);
        ASSERT_TRUE(file.Write("data") && file.Commit()) << file.GetError().Text();
    }
}

// The value is the folder held, not what its path names later: one moved away and another made at
// its name is another folder; no folder held knows nothing, and its files are flushed before their
// names (nothing tells that a flush of their file system would take them to the disk).
TEST(TargetFolder, AFolderReplacedAtItsPathIsAnotherAndNoFolderKnowsNothing) {
    TempDir dir;
    std::filesystem::create_directories(dir / "target");
    const std::shared_ptr<const TargetFolder> held = HoldAt(dir / "target");
    const platform::FileIdentity before = held->Identity();
    std::filesystem::rename(dir / "target", dir / "moved");
    std::filesystem::create_directories(dir / "target");
    EXPECT_EQ(held->Identity(), before);
    EXPECT_EQ(before, IdentityAt(dir / "moved"));
    EXPECT_NE(HoldAt(dir / "target")->Identity(), before);

    const std::shared_ptr<const TargetFolder> none = TargetFolder::Hold(UniqueFd());
    EXPECT_FALSE(none->IsOpen());
    EXPECT_FALSE(none->Identity().IsKnown());
    EXPECT_FALSE(none->SyncfsReaches());
    AtomicFile file;
    EXPECT_FALSE(file.OpenIn(none, dir / "target/file", 0644, AtomicFile::Durability::failureSafe));
}
