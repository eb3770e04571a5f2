/*
 * Renames files and folders through a FUSE mount of a temporary folder and checks what arrives in
 * the folder beneath it. Each test writes its files under source, hands RenamePath the mounted
 * paths that At builds, and reads the contents back from source with Read, so a result held only
 * by the mount would not pass. Where the mount gives a reason to skip, the test bodies do not run.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/core/FileUtil.h"
#include "tests/support/FuseMount.h"
#include "tests/support/TempDir.h"

using platform::RenamePath;
using platform::Status;
using testsupport::TempDir;

namespace {

// A FUSE file system answers EINVAL to a rename that must not replace: renames there take the
// checked way, and still never replace what the new name holds.
class RenameOnFuse : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_mount.Skip().empty())
            GTEST_SKIP() << m_mount.Skip();
    }

    std::string At(const std::string& name) const { return m_mount.MountPoint() + "/" + name; }
    std::string Read(const std::string& name) const { return m_dir.ReadFile("source/" + name); }

    // Must stay declared before m_mount, whose paths are built from it; members are destroyed in
    // reverse order, so the folder also outlives the mount on it.
    TempDir m_dir;
    testsupport::FuseMount m_mount{m_dir / "source", m_dir / "mounted"};
};

}  // namespace

TEST_F(RenameOnFuse, FilesAndFoldersMoveToAFreeName) {
    m_dir.WriteFile("source/archive.zip", "volume");
    m_dir.WriteFile("source/project/project.cfg", "cfg");
    for (const auto& [from, to] : {std::pair{"archive.zip", "placed.zip"}, std::pair{"project", "project.deleted"}}) {
        const Status moved = RenamePath(At(from), At(to));
        ASSERT_TRUE(moved.Ok()) << moved.GetError().Text();
        EXPECT_FALSE(std::filesystem::exists(At(from))) << from;
    }
    EXPECT_EQ(Read("placed.zip"), "volume");
    EXPECT_EQ(Read("project.deleted/project.cfg"), "cfg");
}

TEST_F(RenameOnFuse, WhatTheNewNameHoldsIsNeverReplaced) {
    m_dir.WriteFile("source/new.zip", "new");
    m_dir.WriteFile("source/old.zip", "old");
    m_dir.WriteFile("source/folder/f.txt", "folder");
    m_dir.WriteFile("source/taken/g.txt", "taken");
    const struct {
        const char* from;
        const char* to;
    } cases[] = {{"new.zip", "old.zip"}, {"folder", "taken"}, {"new.zip", "taken"}, {"folder", "old.zip"}};
    // File onto file, folder onto a filled folder, then both mixed pairs. A plain rename would
    // replace old.zip and answer EISDIR or ENOTDIR for the mixed pairs, while RenamePath must
    // answer EEXIST for all four.
    for (const auto& c : cases) {
        const Status refused = RenamePath(At(c.from), At(c.to));
        ASSERT_FALSE(refused.Ok()) << c.from << " -> " << c.to;
        EXPECT_EQ(refused.GetError().SystemCode(), EEXIST) << refused.GetError().Text();
    }
    EXPECT_EQ(Read("new.zip"), "new");
    EXPECT_EQ(Read("old.zip"), "old");
    EXPECT_EQ(Read("folder/f.txt"), "folder");
    EXPECT_EQ(Read("taken/g.txt"), "taken");
}
