/*
 * Runs the path, folder and removal functions of the platform layer against a real file system.
 * Each test builds its scene in a temporary folder of its own, calls the function under test, and
 * then looks at what is left on disk, often with plain system calls so that the functions do not
 * vouch for themselves. Failures are compared by the system code and the path the error carries,
 * and in places by its full text. Cases that need root, a bind mount or a FUSE mount skip
 * themselves where the machine cannot give it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/FileSystem.h"
#include "tests/support/FuseMount.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(FileSystem, QueryPathTellsKindSizeAndWhetherLinksAreFollowed) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f.txt", "12345");
    fs::create_symlink(file, dir / "link");
    // Nothing ever writes to this FIFO, so opening it for reading would block: its kind has to be
    // told without opening it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        Links links;
        PathInfo::Kind kind;
    } cases[] = {
        {file, Links::Follow, PathInfo::Kind::File},
        {dir.Path(), Links::Follow, PathInfo::Kind::Folder},
        {dir / "link", Links::Follow, PathInfo::Kind::File},
        {dir / "link", Links::NoFollow, PathInfo::Kind::Link},
        {dir / "fifo", Links::NoFollow, PathInfo::Kind::Other},
    };
    // The one link stands in the table twice, as File when followed and as Link when not, so the
    // second argument alone decides the answer.
    for (const Case& c : cases) {
        const Result<PathInfo> info = QueryPath(c.path, c.links);
        ASSERT_TRUE(info) << c.path << ": " << info.GetError().Text();
        EXPECT_EQ(info->kind, c.kind) << c.path;
    }
    EXPECT_EQ(QueryPath(file)->size, 5u);
    EXPECT_EQ(QueryPath(file)->owner, geteuid());

    const Result<PathInfo> missing = QueryPath(dir / "missing");
    EXPECT_EQ(missing.GetError().SystemCode(), ENOENT);
    EXPECT_EQ(missing.GetError().Path(), dir / "missing");
    // A link to nothing tells the two ways of looking apart: PathExists follows it and finds
    // nothing, while a query that does not follow finds the link itself.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_FALSE(PathExists(dir / "dangling"));
    EXPECT_TRUE(QueryPath(dir / "dangling", Links::NoFollow));
}

TEST(FileSystem, MakeFoldersMakesEveryMissingLevelAndStopsAtAFile) {
    testsupport::TempDir dir;
    EXPECT_TRUE(MakeFolders(dir / "a/b/c").Ok());
    EXPECT_TRUE(IsFolder(dir / "a/b/c"));
    EXPECT_TRUE(MakeFolders(dir / "a/b/c/").Ok()) << "an existing folder is success";
    dir.WriteFile("x/file", "data");
    // The error names the level that blocked, "x/file", and not the longer path that was asked
    // for.
    const Status blocked = MakeFolders(dir / "x/file/sub");
    EXPECT_EQ(blocked.GetError().Path(), dir / "x/file");
    EXPECT_EQ(blocked.GetError().SystemCode(), ENOTDIR);
    // Unlike MakeFolders, the call for a single level treats a folder already there as a failure,
    // so a caller can tell whether it made the folder itself.
    EXPECT_EQ(MakeFolder(dir / "a").GetError().SystemCode(), EEXIST);
}

// The program home and its backup folder hold the user's archives and logs: made private, and
// tightened when an earlier version made them readable by everyone.
TEST(FileSystem, MakePrivateFolderMakesOrTightensTheFolderOnly) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "open/inside");
    // The modes are set by chmod because those create_directories gives depend on the umask of
    // whoever runs the test.
    chmod((dir / "open").c_str(), 0755);
    chmod((dir / "open/inside").c_str(), 0755);
    std::filesystem::create_directories(dir / "parent");
    chmod((dir / "parent").c_str(), 0755);
    dir.WriteFile("file", "x");
    // With this mask a folder made with the usual 0777 would come out as 0755, so 0700 below can
    // only come from the function. The mask belongs to the whole process, so it is put back before
    // the first ASSERT, which could leave the test early.
    const mode_t mask = umask(022);
    const Status made = MakePrivateFolder(dir / "parent/new/home");
    const Status tightened = MakePrivateFolder(dir / "open");
    const Status onAFile = MakePrivateFolder(dir / "file");
    umask(mask);
    ASSERT_TRUE(made.Ok()) << made.GetError().Text();
    ASSERT_TRUE(tightened.Ok()) << tightened.GetError().Text();
    EXPECT_EQ(onAFile.GetError().SystemCode(), ENOTDIR);
    // Keeps the set-id and sticky bits as well as the permissions, and gives 0 for a path that
    // cannot be looked at, which matches none of the modes expected below.
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(modeOf(dir / "parent/new/home"), 0700u);
    // The level made on the way is as private as the last one; "parent", which stood there before,
    // keeps its 0755.
    EXPECT_EQ(modeOf(dir / "parent/new"), 0700u);
    EXPECT_EQ(modeOf(dir / "parent"), 0755u);  // folders that were there are not the program's
    EXPECT_EQ(modeOf(dir / "open"), 0700u);
    EXPECT_EQ(modeOf(dir / "open/inside"), 0755u);
}

// A link at a private folder's name (put there by whoever may write in the folder above, as a
// user may where root's program home lies in her folders) is refused, and what it leads to is
// neither made private nor written in.
TEST(FileSystem, MakePrivateFolderRefusesALinkAtItsName) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "etc");
    chmod((dir / "etc").c_str(), 0755);
    fs::create_directories(dir / "hers");
    fs::create_symlink(dir / "etc", dir / "hers/Restoring");
    fs::create_symlink(dir / "nowhere", dir / "hers/Dangling");
    // The trailing slash is a case of its own: the system follows a link named with one even in
    // calls that otherwise look at the link itself, so the refusal must not depend on how the name
    // is written.
    for (const std::string name : {"Restoring", "Restoring/", "Dangling"}) {
        const Status made = MakePrivateFolder(dir / ("hers/" + name));
        ASSERT_FALSE(made.Ok()) << name;
        EXPECT_EQ(made.GetError().SystemCode(), ELOOP) << name;
        EXPECT_EQ(made.GetError().ReasonCode(), platform::ErrorReason::LinkAtPrivateFolder) << name;
        EXPECT_NE(made.GetError().Text().find("hers/" + name), std::string::npos) << made.GetError().Text();
    }
    // The target began as 0755, so a chmod that went through the link would show here as 0700.
    struct stat st {};
    ASSERT_EQ(stat((dir / "etc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "the link's target is left as it was";
    EXPECT_FALSE(fs::exists(dir / "nowhere")) << "nothing is made where a dangling link leads";
    EXPECT_TRUE(fs::is_symlink(dir / "hers/Restoring"));
}

// A private folder that another user owns (she made it before the program's first start, in a
// folder she may write) is refused whatever its mode, and left as she made it: whoever owns it may
// read, and swap, what the program would keep there.
TEST(FileSystem, APrivateFolderOfAnotherUserIsRefusedAndLeftAsItIs) {
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root";
    testsupport::TempDir dir;
    // 0700 is already the mode a private folder should have, so in that round only the owner can
    // be the ground for the refusal.
    for (const mode_t mode : {0755u, 0700u}) {
        // The mode is written in decimal here, so the two folders are "hers493" and "hers448".
        const std::string hers = dir / ("hers" + std::to_string(mode));
        ASSERT_EQ(mkdir(hers.c_str(), mode), 0);
        ASSERT_EQ(chmod(hers.c_str(), mode), 0);
        ASSERT_EQ(chown(hers.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
        // Root may open this folder whatever its mode, so the EPERM expected below has to come
        // from comparing the owner, not from the system refusing the open.
        const Result<UniqueFd> opened = OpenPrivateFolder(hers);
        ASSERT_FALSE(opened.Ok()) << mode;
        EXPECT_EQ(opened.GetError().SystemCode(), EPERM);
        EXPECT_EQ(opened.GetError().ReasonCode(), platform::ErrorReason::PrivateFolderOfOtherUser);
        EXPECT_TRUE(IsUnsafePrivateFolder(opened.GetError()));
        EXPECT_FALSE(CheckPrivateFolder(hers).Ok());
        struct stat st {};
        ASSERT_EQ(stat(hers.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << "not narrowed";
        EXPECT_EQ(st.st_uid, testsupport::kNobody);
    }
    // The counterpart: a folder this process made itself passes the same check.
    ASSERT_TRUE(MakePrivateFolder(dir / "mine").Ok());
    EXPECT_TRUE(CheckPrivateFolder(dir / "mine").Ok());
}

// A folder just made gets its owner, then its mode; where the file system refuses the owner (a
// FUSE mirror that denies chown, root's too) the mode is still given and the refusal comes back.
TEST(FileSystem, GiveMadeFolderGivesTheModeAlsoWhereTheOwnerIsRefused) {
    testsupport::TempDir dir;
    testsupport::FuseMount mirror(dir / "disk", dir / "mirror", false, {"--chown-deny"});
    if (!mirror.Skip().empty())
        GTEST_SKIP() << mirror.Skip();
    // The same request is made twice, once straight on the disk, where root may give the folder
    // away, and once through the mirror, where the change of owner is denied.
    const struct {
        std::string folder;
        bool refused;
    } cases[] = {{dir / "disk/plain", false}, {mirror.MountPoint() + "/denied", true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(MakeFolder(c.folder, 0700).Ok()) << c.folder;
        const UniqueFd fd(open(c.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const Status given = GiveMadeFolder(fd, {02750, true, 65534, 65534}, c.folder);
        EXPECT_EQ(given.Ok(), !c.refused) << c.folder << ": " << given.GetError().Text();
        if (c.refused) {
            // Either code counts as the refusal.
            EXPECT_TRUE(given.GetError().SystemCode() == EPERM || given.GetError().SystemCode() == EACCES)
                << given.GetError().Text();
        }
        struct stat st {};
        ASSERT_EQ(stat(c.folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 02750u) << c.folder;
        // A refused folder still belongs to root, who made it, while the mode checked above is the
        // same in both cases.
        EXPECT_EQ(st.st_uid, c.refused ? 0u : 65534u) << c.folder;
    }
}

TEST(FileSystem, RemoveFileTakesFilesAndLinksButNeverFolders) {
    testsupport::TempDir dir;
    const std::string target = dir.WriteFile("keep/target.txt", "kept");
    fs::create_symlink(dir / "keep", dir / "link");
    // The link leads to a folder, yet it is the link that goes: the file behind it is read back on
    // the next line.
    EXPECT_TRUE(RemoveFile(dir / "link").Ok());
    EXPECT_EQ(dir.ReadFile("keep/target.txt"), "kept");
    EXPECT_EQ(RemoveFile(dir / "keep").GetError().SystemCode(), EISDIR);
    // The folder still holds target.txt. Once that file is removed below, the same call succeeds.
    EXPECT_EQ(RemoveFolder(dir / "keep").GetError().SystemCode(), ENOTEMPTY);
    EXPECT_TRUE(RemoveFile(target).Ok());
    EXPECT_TRUE(RemoveFolder(dir / "keep").Ok());
    EXPECT_EQ(RemoveFile(target).GetError().Text(), "deleting " + target + ": No such file or directory");
}

TEST(RemoveTreeContents, EmptiesTheFolderAndKeepsIt) {
    testsupport::TempDir dir;
    dir.WriteFile("t/a.txt", "a");
    dir.WriteFile("t/.hidden", "h");
    dir.WriteFile("t/sub/deeper/c.txt", "c");
    // A read-only file must go too: deleting needs write permission on the folder, not on the
    // file.
    ASSERT_EQ(chmod((dir / "t/a.txt").c_str(), 0444), 0);
    fs::create_directories(dir / "t/empty");
    // A link given as the starting path is followed, unlike links met inside the tree, so it is
    // "t" that gets emptied.
    fs::create_directory_symlink(dir / "t", dir / "named-through-a-link");

    EXPECT_TRUE(RemoveTreeContents(dir / "named-through-a-link").Ok());
    EXPECT_TRUE(fs::is_directory(dir / "t"));
    EXPECT_TRUE(fs::is_empty(dir / "t"));
    EXPECT_EQ(RemoveTreeContents(dir / "missing").GetError().SystemCode(), ENOENT);
}

TEST(RemoveTreeContents, NeverFollowsALinkOutOfTheFolder) {
    testsupport::TempDir dir;
    const std::string outsideFile = dir.WriteFile("outside/keep.txt", "precious");
    dir.WriteFile("outside/sub/keep2.txt", "precious");
    dir.WriteFile("t/own.txt", "x");
    fs::create_directories(dir / "t/sub");
    // Links lie both at the top and one level down, so the rule is tried at each depth. The folder
    // can only end up empty if the links themselves are deleted, and the files outside show
    // whether one was entered.
    fs::create_directory_symlink(dir / "outside", dir / "t/link-to-folder");
    fs::create_directory_symlink(dir / "outside", dir / "t/sub/deep-link");
    fs::create_symlink(outsideFile, dir / "t/link-to-file");
    fs::create_symlink(dir / "nowhere", dir / "t/dangling");

    EXPECT_TRUE(RemoveTreeContents(dir / "t/").Ok());
    EXPECT_TRUE(fs::is_empty(dir / "t"));
    EXPECT_EQ(dir.ReadFile("outside/keep.txt"), "precious");
    EXPECT_EQ(dir.ReadFile("outside/sub/keep2.txt"), "precious");
}

TEST(RemoveTreeContents, DoesNotEnterAMountInsideTheFolder) {
    testsupport::TempDir dir;
    dir.WriteFile("t/own.txt", "x");
    dir.WriteFile("elsewhere/precious.txt", "precious");
    fs::create_directories(dir / "t/bound");
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: a bind mount needs root";
    // Even root may be refused a mount, for example in a container, so this skips instead of
    // failing.
    if (mount((dir / "elsewhere").c_str(), (dir / "t/bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are refused on this machine";

    const Status removed = RemoveTreeContents(dir / "t/");
    // Has to be read while the mount stands: after the unmount "t/bound" is the plain empty folder
    // again, and the file would seem lost.
    const bool survived = fs::exists(dir / "t/bound/precious.txt");
    umount2((dir / "t/bound").c_str(), MNT_DETACH);
    EXPECT_FALSE(removed);  // the mount point itself could not be removed
    EXPECT_EQ(removed.GetError().Path(), dir / "t/bound");
    EXPECT_TRUE(survived);
    EXPECT_EQ(dir.ReadFile("elsewhere/precious.txt"), "precious");
    // The failure at the mount point does not keep the rest from being deleted, whichever of the
    // two is listed first.
    EXPECT_FALSE(fs::exists(dir / "t/own.txt"));
}

TEST(RemoveTree, RemovesTheFolderItselfOrJustTheLinkOrFileNamed) {
    testsupport::TempDir dir;
    dir.WriteFile("t/sub/a.txt", "a");
    const std::string outside = dir.WriteFile("outside/keep.txt", "precious");
    fs::create_directory_symlink(dir / "outside", dir / "link");

    EXPECT_TRUE(RemoveTree(dir / "t/").Ok());
    EXPECT_FALSE(fs::exists(dir / "t"));
    // Here a link that is named goes itself and its target stays, where RemoveTreeContents would
    // empty the folder behind it.
    EXPECT_TRUE(RemoveTree(dir / "link").Ok());
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(dir.ReadFile("outside/keep.txt"), "precious");
    EXPECT_TRUE(RemoveTree(outside).Ok());
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(RemoveTree(dir / "missing").GetError().SystemCode(), ENOENT);
}

TEST(RemoveTree, TheHookSeesEveryItemAndCanStopTheDelete) {
    testsupport::TempDir dir;
    dir.WriteFile("t/a.txt", "a");
    dir.WriteFile("t/sub/b.txt", "b");
    std::vector<std::string> seen;
    EXPECT_TRUE(RemoveTree(dir / "t", [&](const std::string& path) {
                    seen.push_back(path);
                    return true;
                }).Ok());
    // Each item as it is listed and again before it goes.
    std::sort(seen.begin(), seen.end());
    // Seven calls for four items: the top folder is in no listing, so it is seen once, and the
    // other three twice. The list is sorted first because a folder gives its entries in no fixed
    // order.
    EXPECT_EQ(seen, (std::vector<std::string>{dir / "t", dir / "t/a.txt", dir / "t/a.txt", dir / "t/sub", dir / "t/sub",
                                              dir / "t/sub/b.txt", dir / "t/sub/b.txt"}));

    dir.WriteFile("u/a.txt", "a");
    dir.WriteFile("u/b.txt", "b");
    // Two entries listed, one deleted, and a stop before the second goes.
    int calls = 0;
    // The hook answers true to calls 1, 2 and 3 and false to call 4: two for the listing, one
    // before the first file goes, and the stop before the second.
    const Status stopped = RemoveTree(dir / "u", [&](const std::string&) { return ++calls < 4; });
    EXPECT_EQ(stopped.GetError().SystemCode(), ECANCELED);
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(fs::is_directory(dir / "u"));
    // Which file is left depends on the order of the listing, so only their number is checked.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "u"), fs::directory_iterator()), 1);
}

TEST(FileSystem, PathTextsAndSameFile) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f.txt", "x");
    fs::create_symlink(file, dir / "link");
    EXPECT_TRUE(SameFile(file, dir / "link"));
    EXPECT_TRUE(SameFile(dir.Path(), dir.Path() + "/./"));
    EXPECT_FALSE(SameFile(file, dir.Path()));
    // A path that does not exist is not the same file even as itself.
    EXPECT_FALSE(SameFile(dir / "missing", dir / "missing"));

    const std::string cwd = fs::current_path().string();
    // The test makes no "x": the dots are worked out without that folder having to exist.
    EXPECT_EQ(AbsolutePath("x/../y.log"), cwd + "/y.log");
    EXPECT_EQ(AbsolutePath("/var//log/./a"), "/var/log/a");

    // The temporary folder may itself lie behind a link, so the expected texts start from its
    // resolved path.
    const std::string real = fs::canonical(dir.Path()).string();
    fs::create_directory_symlink(dir / "sub", dir / "folderlink");
    fs::create_directory(dir / "sub");
    // Step by step: "folderlink" leads to "sub", ".." goes up from there to the temporary folder,
    // and "link" leads to f.txt.
    EXPECT_EQ(RealPath(dir / "folderlink/../link").Value(), real + "/f.txt");
    EXPECT_EQ(RealPath(dir / "folderlink/").Value(), real + "/sub");
    EXPECT_EQ(RealPath(dir / "missing").GetError().Text(), "resolving " + (dir / "missing") + ": No such file or directory");
}

TEST(FileSystem, MakeUniqueFolderGivesEachCallANewPrivateFolder) {
    testsupport::TempDir dir;
    const Result<std::string> first = MakeUniqueFolder(dir.Path(), "view-");
    // The same prefix in the same folder, now with a trailing slash, must still give another name.
    const Result<std::string> second = MakeUniqueFolder(dir.Path() + "/", "view-");
    ASSERT_TRUE(first) << first.GetError().Text();
    ASSERT_TRUE(second) << second.GetError().Text();
    EXPECT_NE(*first, *second);
    EXPECT_EQ(fs::path(*first).parent_path(), fs::path(dir.Path()));
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // name begins with the prefix.
    EXPECT_EQ(fs::path(*first).filename().string().rfind("view-", 0), 0u);
    struct stat st {};
    ASSERT_EQ(stat(first->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(MakeUniqueFolder(dir / "missing", "view-"));
}

TEST(FileSystem, CheckWritableFolderSaysWhyNot) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("f.txt", "1");
    EXPECT_TRUE(CheckWritableFolder(dir.Path()));
    EXPECT_EQ(CheckWritableFolder(file).GetError().SystemCode(), ENOTDIR);
    // A missing folder is reported as ENOTDIR, like a file in its place, and not as ENOENT.
    EXPECT_EQ(CheckWritableFolder(dir / "missing").GetError().SystemCode(), ENOTDIR);
    fs::create_directory(dir / "locked");
    // Mode 0500: the folder can be listed and entered, but nothing can be made in it.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() != 0) {  // the super user writes anywhere
        EXPECT_EQ(CheckWritableFolder(dir / "locked").GetError().SystemCode(), EACCES);
    }
    fs::permissions(dir / "locked", fs::perms::owner_all);
}
