/*
 * Checks helpers that validate paths, find mount points, make and delete folders and files, and
 * report sizes and disk space. Most tests build a small tree in a temporary folder, call one
 * helper and then look at both its result and what is left on disk. The mount point test puts a
 * fixture tree in place of the real system, and the recycle bin tests point XDG_DATA_HOME into the
 * temporary folder, so neither depends on the user's own drives or trash.
 */
#include "common/FilesFolders.h"

#include "platform/core/SystemTree.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Supplies the mount points that the test below expects, such as /media/ana/MY STICK, whatever is
// mounted on the machine that runs it.
platform::SystemTree Workstation() {
    return platform::SystemTree(testsupport::FixturesDir() + "/drives/workstation");
}

TEST(IsValidPath, ExistingFoldersOnly) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("file.txt", "x");
    // Spaces around the path and a trailing slash do not matter. A file is not valid whether or
    // not listContents is set, and isRoot is 1 for "/" alone in this table.
    struct Case {
        std::string path;
        bool listContents;
        bool valid;
        uint8_t isRoot;
    } cases[] = {
        {"", false, false, 0},
        {"   ", false, false, 0},
        {dir.Path(), false, true, 0},
        {"  " + dir.Path() + "/  ", true, true, 0},
        {dir / "missing", false, false, 0},
        {file, false, false, 0},
        {file, true, false, 0},
        {"/", false, true, 1},
        {"/", true, true, 1},
        {"relative/folder", false, false, 0},
    };
    for (const Case& c : cases) {
        // 7 is neither of the expected values, so the checks show that both flags are written even
        // when the path is not valid.
        uint8_t isRoot = 7, isUnc = 7;
        EXPECT_EQ(common::IsValidPath(c.path, c.listContents, &isRoot, &isUnc), c.valid) << "[" << c.path << "]";
        EXPECT_EQ(isRoot, c.isRoot) << "[" << c.path << "]";
        EXPECT_EQ(isUnc, 0) << "[" << c.path << "]";
        // A caller that asks nothing about the volume gets the same answer.
        EXPECT_EQ(common::IsValidPath(c.path, c.listContents), c.valid) << "[" << c.path << "]";
    }
}

TEST(GetVolumeRootPath, MountPointOfThePath) {
    platform::ScopedSystemTree tree(Workstation());
    // The root comes back with a trailing slash. isRoot is 1 when the path, less its outer spaces,
    // names the mount point itself, with or without that slash. An empty or blank path fails,
    // while a relative one succeeds with an empty root.
    struct Case {
        const char* path;
        bool ok;
        const char* root;
        uint8_t isRoot;
    } cases[] = {
        {"/media/ana/MY STICK/backup/p.zip", true, "/media/ana/MY STICK/", 0},
        {"/media/ana/MY STICK", true, "/media/ana/MY STICK/", 1},
        {" /media/ana/MY STICK/ ", true, "/media/ana/MY STICK/", 1},
        {"/home/ana/docs", true, "/", 0},
        {"/", true, "/", 1},
        {"docs/a.txt", true, "", 0},  // a relative path names no volume
        {"", false, "", 0},
        {"  ", false, "", 0},
    };
    for (const Case& c : cases) {
        // The old text must be replaced even when the call fails; a failing path leaves root
        // empty.
        std::string root = "old";
        uint8_t isRoot = 7;
        EXPECT_EQ(common::GetVolumeRootPath(c.path, root, &isRoot), c.ok) << c.path;
        EXPECT_EQ(root, c.root) << c.path;
        EXPECT_EQ(isRoot, c.isRoot) << c.path;
    }
}

TEST(CreateDirTree, CreatesEveryMissingLevelIncludingTheLast) {
    testsupport::TempDir dir;
    EXPECT_FALSE(common::CreateDirTree(dir.Path()));  // exists: nothing created

    EXPECT_TRUE(common::CreateDirTree(dir / "new1/new2/"));
    EXPECT_TRUE(fs::is_directory(dir / "new1/new2"));

    // Without a trailing separator the last folder is made too.
    EXPECT_TRUE(common::CreateDirTree(dir / "a/b/c"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));

    // False also comes back for a folder that already exists, as above, so the result alone does
    // not tell a caller whether the folder is there.
    EXPECT_FALSE(common::CreateDirTree("relative/new"));
    EXPECT_FALSE(common::CreateDirTree(""));

    // A file in the way stops the walk; the levels above it stay.
    dir.WriteFile("x/file", "data");
    EXPECT_FALSE(common::CreateDirTree(dir / "x/file/sub/"));
    EXPECT_TRUE(fs::is_regular_file(dir / "x/file"));
}

TEST(DeleteDirTree, EmptiesTheFolderAndKeepsIt) {
    testsupport::TempDir dir;
    dir.WriteFile("t/a.txt", "a");
    dir.WriteFile("t/.hidden", "h");
    dir.WriteFile("t/sub/b.txt", "b");
    dir.WriteFile("t/sub/deeper/c.txt", "c");
    // On Linux the right to delete a file comes from its folder and not from the file's own mode,
    // so a read-only file must go like the others.
    ASSERT_EQ(chmod((dir / "t/sub/b.txt").c_str(), 0444), 0);
    fs::create_directories(dir / "t/empty");

    EXPECT_TRUE(common::DeleteDirTree(dir / "t/"));
    EXPECT_TRUE(fs::is_directory(dir / "t"));
    EXPECT_TRUE(fs::is_empty(dir / "t"));
    EXPECT_TRUE(common::DeleteDirTree(dir / "t"));  // an empty folder, without a trailing separator
    // A missing folder is a failure, while an empty one is a success with nothing to do.
    EXPECT_FALSE(common::DeleteDirTree(dir / "missing/"));
}

TEST(IsDirEmpty, OnlyDotEntriesOrNoFolder) {
    testsupport::TempDir dir;
    EXPECT_TRUE(common::IsDirEmpty(dir.Path()));
    // A missing folder counts as empty, so true does not tell a caller that the folder exists.
    EXPECT_TRUE(common::IsDirEmpty(dir / "missing"));
    dir.WriteFile(".hidden", "");
    // A hidden file counts as content, although its name starts with a dot.
    EXPECT_FALSE(common::IsDirEmpty(dir.Path() + "/"));
}

// Files and links only: an empty folder stays, and a link goes without what it points to.
TEST(DeleteFileIfExists, DeletesFilesNeverFolders) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f.txt", "x");
    const std::string target = dir.WriteFile("target.txt", "kept");
    fs::create_directory(dir / "empty");
    fs::create_symlink(target, dir / "link");
    EXPECT_TRUE(common::DeleteFileIfExists(file));
    EXPECT_FALSE(fs::exists(file));
    // The folder is empty on purpose: std::filesystem::remove would delete an empty folder, and
    // this helper must not.
    EXPECT_FALSE(common::DeleteFileIfExists(dir / "empty"));
    EXPECT_TRUE(fs::is_directory(dir / "empty"));
    EXPECT_TRUE(common::DeleteFileIfExists(dir / "link"));
    EXPECT_EQ(dir.ReadFile("target.txt"), "kept");
    EXPECT_FALSE(common::DeleteFileIfExists(dir / "missing"));
}

TEST(ShellDeleteFile, DeletesFilesAndFolders) {
    testsupport::TempDir dir;
    // The result is a code and not a truth value: 0 means done and -1 is the answer for a missing
    // path, so testing it as a bool would read success as failure.
    EXPECT_EQ(common::ShellDeleteFile(dir / "missing", false), -1);
    const std::string file = dir.WriteFile("f.txt", "x");
    EXPECT_EQ(common::ShellDeleteFile(file, false), 0);
    EXPECT_FALSE(fs::exists(file));
    dir.WriteFile("folder/sub/g.txt", "x");
    // The folder itself goes along with its contents, unlike with DeleteDirTree, which keeps the
    // folder it empties.
    EXPECT_EQ(common::ShellDeleteFile(dir / "folder/", false), 0);
    EXPECT_FALSE(fs::exists(dir / "folder"));
}

TEST(ShellDeleteFile, RecycleBinIsTheDesktopTrash) {
    testsupport::TempDir dir;
    testsupport::EnvGuard env;
    // The desktop trash is $XDG_DATA_HOME/Trash, so this has to be set before the first recycling
    // call or the files would go to the user's own trash.
    env.Set("XDG_DATA_HOME", dir / "data");
    const std::string file = dir.WriteFile("docs/report 1.txt", "keep me");
    // Same name from another folder, so the two collide in the trash. The second is stored with .2
    // after its whole name: "report 1.txt.2".
    const std::string again = dir.WriteFile("other/report 1.txt", "second");

    EXPECT_EQ(common::ShellDeleteFile(file, true), 0);
    EXPECT_EQ(common::ShellDeleteFile(again, true), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(dir.ReadFile("data/Trash/files/report 1.txt"), "keep me");
    EXPECT_EQ(dir.ReadFile("data/Trash/files/report 1.txt.2"), "second");
    const std::string info = dir.ReadFile("data/Trash/info/report 1.txt.trashinfo");
    // rfind from position 0 can match only at the start, so this checks how the info file begins.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // The original path is stored percent-encoded: the space in "report 1.txt" becomes %20.
    EXPECT_NE(info.find("/docs/report%201.txt\nDeletionDate="), std::string::npos) << info;
}

// A trashed file whose info file is gone (a file manager cleaning up half-way, a crash between
// the two steps) still holds its name in files/: the next file of that name must not replace it.
TEST(ShellDeleteFile, RecycleBinNeverReplacesATrashedFile) {
    testsupport::TempDir dir;
    testsupport::EnvGuard env;
    env.Set("XDG_DATA_HOME", dir / "data");
    dir.WriteFile("data/Trash/files/report.txt", "trashed before");
    dir.WriteFile("data/Trash/files/folder/inner.txt", "trashed folder");
    const std::string file = dir.WriteFile("docs/report.txt", "new");
    dir.WriteFile("docs/folder/other.txt", "new folder");
    // An empty folder is a case of its own: a POSIX rename onto an existing empty folder succeeds
    // without an error, so a plain move would silently replace the one already trashed.
    fs::create_directories(dir / "data/Trash/files/empty");
    fs::create_directories(dir / "docs/empty");

    EXPECT_EQ(common::ShellDeleteFile(file, true), 0);
    EXPECT_EQ(common::ShellDeleteFile(dir / "docs/folder", true), 0);
    EXPECT_EQ(common::ShellDeleteFile(dir / "docs/empty", true), 0);
    EXPECT_EQ(dir.ReadFile("data/Trash/files/report.txt"), "trashed before");
    EXPECT_EQ(dir.ReadFile("data/Trash/files/folder/inner.txt"), "trashed folder");
    EXPECT_TRUE(fs::is_directory(dir / "data/Trash/files/empty"));
    EXPECT_EQ(dir.ReadFile("data/Trash/files/report.txt.2"), "new");
    EXPECT_EQ(dir.ReadFile("data/Trash/files/folder.2/other.txt"), "new folder");
    EXPECT_TRUE(fs::is_directory(dir / "data/Trash/files/empty.2"));
    // The info file carries the same .2 as the stored file, which is what pairs the two; the older
    // entry without an info file is not given one.
    EXPECT_TRUE(fs::exists(dir / "data/Trash/info/report.txt.2.trashinfo"));
    EXPECT_FALSE(fs::exists(dir / "data/Trash/info/report.txt.trashinfo"));
    EXPECT_FALSE(fs::exists(dir / "docs/empty"));
}

TEST(GetFileSize64, RegularFilesOnly) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f.bin", std::string(12345, 'x'));
    uint64_t size = 0;
    EXPECT_TRUE(common::GetFileSize64(file, &size));
    EXPECT_EQ(size, 12345u);
    // The size pointer may be left out, when a caller just wants to know that a regular file is
    // there.
    EXPECT_TRUE(common::GetFileSize64(file));
    EXPECT_FALSE(common::GetFileSize64(dir / "missing", &size));
    EXPECT_FALSE(common::GetFileSize64(dir.Path(), &size));
}

TEST(GetDiskSpace, KnownForAFolderAllOnesForNoVolume) {
    testsupport::TempDir dir;
    uint64_t freeBytes = 0, total = 0;
    EXPECT_TRUE(common::GetDiskSpace(dir.Path(), &freeBytes, &total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeBytes, total);
    // The variables still hold the figures of the call before, so the all-ones values show that a
    // failing call overwrites both.
    EXPECT_FALSE(common::GetDiskSpace(dir / "missing/folder", &freeBytes, &total));
    EXPECT_EQ(freeBytes, UINT64_MAX);
    EXPECT_EQ(total, UINT64_MAX);
    EXPECT_TRUE(common::GetDiskSpace(dir.Path()));
}

TEST(GetDriveTypeName, Table) {
    // The position in the table is the type number, 0 to 6. 7 and -1 lie just outside that range
    // on either side and share the last name.
    const char* expected[] = {"UNKNOWN", "NO_ROOT_DIR", "REMOVABLE", "FIXED", "REMOTE", "CD/DVD", "RAMDISK",
                              "UnDetected"};
    for (int type = 0; type <= 7; ++type)
        EXPECT_EQ(common::GetDriveTypeName(type), expected[type]) << type;
    EXPECT_EQ(common::GetDriveTypeName(-1), "UnDetected");
}

}  // namespace
