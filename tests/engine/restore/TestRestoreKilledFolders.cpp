// Root restores a user's folders and is killed outright (SIGKILL, a process of its own) at several
// points of its extraction: every folder it made is hers at once, with her access and never more
// for group and others than its entry records, and a restore after it gives every folder exactly
// its stored mode and owner.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include "platform/core/FileUtil.h"
#include "platform/core/FolderMaker.h"
#include "platform/core/TempFiles.h"
#include "tests/engine/restore/PowerCutDisks.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/engine/restore/RestoreOfItsOwn.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FuseMount.h"
#include "tests/support/LoopMount.h"
#include "tests/support/OtherUser.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RestoreHome;

constexpr const char* kKillAtVariable = "QB_TEST_RESTORE_KILL_AT";  // 0: not killed
constexpr const char* kKillAtFolderVariable = "QB_TEST_RESTORE_KILL_AT_FOLDER";  // 0: not killed
constexpr const char* kArchiveVariable = "QB_TEST_RESTORE_ARCHIVE";
constexpr const char* kUserVariable = "QB_TEST_RESTORE_AS_USER";   // the user it runs as
constexpr const char* kIntoVariable = "QB_TEST_RESTORE_INTO";      // the destination
constexpr const char* kBelowVariable = "QB_TEST_RESTORE_BELOW";    // where the files counted lie

// Her folders below the root, with their modes (a set-group folder, one without her write bit, one
// that holds no file).
const std::map<std::string, mode_t> kHerFolders = {
    {"home", 0755},          {"home/mail", 0700},   {"home/pub", 0755},  {"home/pub/ro", 0555},
    {"home/team", 02770},    {"home/team/x", 0750}, {"home/empty", 0711},
};
constexpr int kFilesPerFolder = 8;

// The restore the tests below run in a process of its own: as the user kUserVariable names when
// set, into kIntoVariable when set, and killed as the file numbered by kKillAtVariable is written,
// or as the folder numbered by kKillAtFolderVariable is made, before it is given anything (0, or a
// number not reached: it ends as any restore ends), counting the files and folders below
// kBelowVariable (the restore writes its own files too).
TEST(RestoreKilledFolders, RestoreOfItsOwn) {
    const char* killAt = std::getenv(kKillAtVariable);
    const char* archive = std::getenv(kArchiveVariable);
    if (!killAt || !archive)
        GTEST_SKIP() << "a restore the other tests here run in a process of its own";
    if (const char* user = std::getenv(kUserVariable)) {
        const uid_t uid = static_cast<uid_t>(std::atoi(user));
        ASSERT_TRUE(setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 && setresuid(uid, uid, uid) == 0);
    }
    const int at = std::atoi(killAt);
    const int atFolder = std::getenv(kKillAtFolderVariable) ? std::atoi(std::getenv(kKillAtFolderVariable)) : 0;
    std::atomic<int> written{0};
    std::atomic<int> made{0};
    const std::string below = std::getenv(kBelowVariable) ? std::getenv(kBelowVariable) : "/";
    platform::AtomicFile::WrittenHook = [&](const std::string& path) {
        if (path.starts_with(below) && ++written == at)
            std::raise(SIGKILL);
    };
    platform::FolderMaker::MadeHook = [&](const std::string& path) {
        if (path.starts_with(below) && ++made == atFolder)
            std::raise(SIGKILL);
    };
    const char* into = std::getenv(kIntoVariable);
    testsupport::RestoreWithoutWindows(archive, into ? into : "");
}

// A full backup of the folders of kHerFolders with `perFolder` files in each but the empty one,
// all owned by `owner`; the count of files.
int BackUpHerFolders(RestoreHome& m, int perFolder, uid_t owner) {
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    int files = 0;
    for (const auto& [folder, mode] : kHerFolders) {
        fs::create_directories(m.Root() + folder);
        for (int i = 0; folder != "home/empty" && i < perFolder; ++i, ++files)
            m.Write(folder + "/f" + std::to_string(i) + ".txt", folder + " " + std::to_string(i));
    }
    for (const auto& item : fs::recursive_directory_iterator(m.Root() + "home"))
        EXPECT_EQ(lchown(item.path().c_str(), owner, owner), 0);
    EXPECT_EQ(lchown((m.Root() + "home").c_str(), owner, owner), 0);
    for (const auto& [folder, mode] : kHerFolders)
        EXPECT_EQ(chmod((m.Root() + folder).c_str(), mode), 0) << folder;
    m.Run(true);
    return files;
}

// The exit status of the restore above, run in a new process of this test program.
int RunRestoreOfItsOwn(const std::string& archive, int killAt, const std::string& below = "/", int killAtFolder = 0) {
    testsupport::EnvGuard at{kKillAtVariable, std::to_string(killAt)};
    testsupport::EnvGuard atFolder{kKillAtFolderVariable, std::to_string(killAtFolder)};
    testsupport::EnvGuard counted{kBelowVariable, below};
    testsupport::EnvGuard from{kArchiveVariable, archive};
    return testsupport::RunTestOfItsOwn("RestoreKilledFolders.RestoreOfItsOwn");
}

TEST(RestoreKilledFolders, ARootRestoreKilledAtSeveralPointsLeavesEveryFolderHersAndTheNextRestoreEndsIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "owners are given back by root only";
    const uid_t her = testsupport::kNobody;
    RestoreHome m;
    const int files = BackUpHerFolders(m, kFilesPerFolder, her);
    const std::string archive = m.chain.back();

    const auto stat = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st;
    };
    for (const int killAt : {1, files / 2, files}) {
        SCOPED_TRACE("killed as file " + std::to_string(killAt) + " of " + std::to_string(files) + " was written");
        fs::remove_all(m.Root() + "home");
        const int status = RunRestoreOfItsOwn(archive, killAt, m.Root());
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        int found = 0;
        for (const auto& [folder, mode] : kHerFolders) {
            const std::string path = m.Root() + folder;
            if (!fs::exists(path))
                continue;
            ++found;
            const struct stat st = stat(path);
            EXPECT_EQ(st.st_uid, her) << folder;
            EXPECT_EQ(st.st_gid, her) << folder;
            EXPECT_EQ(st.st_mode & 0700, 0700u) << folder << ": her own folder keeps her out";
            EXPECT_EQ(st.st_mode & 07077 & ~mode, 0u) << folder << std::oct << ": " << (st.st_mode & 07777);
        }
        EXPECT_GT(found, 0);

        const RestoreHome::Outcome outcome = m.Restore(archive);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
        EXPECT_EQ(outcome.counts.restored, files);
        for (const auto& [folder, mode] : kHerFolders) {
            const struct stat st = stat(m.Root() + folder);
            EXPECT_EQ(st.st_uid, her) << folder;
            EXPECT_EQ(st.st_gid, her) << folder;
            EXPECT_EQ(st.st_mode & 07777, mode) << folder;
        }
    }
}

// A root restore killed the moment a folder is made, before it has its owner and mode (the restore's
// root folder itself, made with it, and folders of hers at several depths), leaves no folder at its
// name that is not hers with her access; the restore after it, a new process as after any kill,
// gives every folder its stored owner and mode and leaves nothing of the killed one's beside them.
TEST(RestoreKilledFolders, ARootRestoreKilledAsItMakesAFolderLeavesNoneWithoutItsOwnerOrMode) {
    if (geteuid() != 0)
        GTEST_SKIP() << "owners are given back by root only";
    const uid_t her = testsupport::kNobody;
    RestoreHome m;
    BackUpHerFolders(m, 2, her);
    const std::string archive = m.chain.back();
    const std::string tree = m.Root().substr(0, m.Root().size() - 1);  // the restore's root folder
    const std::string above = fs::path(tree).parent_path().string();
    struct Stored {
        mode_t mode;
        uid_t owner;
    };
    std::map<std::string, Stored> stored{{tree, {0, 0}}};
    for (const auto& [folder, mode] : kHerFolders)
        stored[m.Root() + folder] = {mode, her};
    for (auto& [path, folder] : stored) {
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        folder.mode = st.st_mode & 07777;
    }
    const testsupport::Tree files = testsupport::ReadTree(m.Root());

    // the root folder, "home" in it, then folders of hers below folders of hers
    for (const int killAt : {1, 2, 4, 6}) {
        SCOPED_TRACE("killed as folder " + std::to_string(killAt) + " was made");
        fs::remove_all(tree);
        const int status = RunRestoreOfItsOwn(archive, 0, above + "/", killAt);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        // beside the folders, the kill left at most the one being made: empty, under a temporary name
        std::vector<std::string> left = testsupport::TemporaryFiles(tree);
        for (const auto& item : fs::directory_iterator(above))
            if (platform::IsTempFileName(item.path().filename()))
                left.push_back(item.path());
        EXPECT_LE(left.size(), 1u);
        for (const std::string& temporary : left)
            EXPECT_TRUE(fs::is_directory(temporary) && fs::is_empty(temporary)) << temporary;
        for (const auto& [path, folder] : stored) {
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0)
                continue;
            EXPECT_EQ(st.st_uid, folder.owner) << path;
            EXPECT_EQ(st.st_mode & 0700, 0700u) << path << ": its owner kept out";
            EXPECT_EQ(st.st_mode & 07077 & ~folder.mode, 0u) << path << std::oct << ": " << (st.st_mode & 07777);
        }

        const int again = RunRestoreOfItsOwn(archive, 0, above + "/");
        ASSERT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << "status " << again;
        for (const auto& [path, folder] : stored) {
            struct stat st {};
            ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
            EXPECT_EQ(st.st_uid, folder.owner) << path;
            EXPECT_EQ(st.st_gid, folder.owner) << path;
            EXPECT_EQ(st.st_mode & 07777, folder.mode) << path << std::oct << ": " << (st.st_mode & 07777);
        }
        EXPECT_EQ(testsupport::ReadTree(m.Root()), files);
        EXPECT_EQ(testsupport::TemporaryFiles(tree), std::vector<std::string>{});
        for (const auto& item : fs::directory_iterator(above))
            EXPECT_FALSE(platform::IsTempFileName(item.path().filename())) << item.path() << ": left by the kill";
    }
}

// An ordinary user restores her own folders, one of them without her write bit (0555): the restore
// writes its files in it and leaves it 0555, and every folder has its mode.
TEST(RestoreKilledFolders, AnOrdinaryUsersRestoreWritesInHerReadOnlyFolderAndLeavesItSo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    const uid_t her = testsupport::kNobody;
    RestoreHome m;
    BackUpHerFolders(m, 1, 0);

    // her own place: the archive, a program home, a runtime folder and the destination, all hers
    testsupport::TempDir hers;
    ASSERT_EQ(chmod(hers.Path().c_str(), 0755), 0);
    for (const char* folder : {"home/Projects", "runtime", "into"})
        fs::create_directories(hers / folder);
    fs::copy_file(m.chain.back(), hers / fs::path(m.chain.back()).filename().string());
    for (const auto& item : fs::recursive_directory_iterator(hers.Path()))
        ASSERT_EQ(lchown(item.path().c_str(), her, her), 0);
    testsupport::EnvGuard home{"QUENTOBACKUP_HOME", hers / "home"};
    testsupport::EnvGuard runtime{"XDG_RUNTIME_DIR", hers / "runtime"};
    testsupport::EnvGuard user{kUserVariable, std::to_string(her)};
    testsupport::EnvGuard into{kIntoVariable, hers / "into"};
    const int status = RunRestoreOfItsOwn(hers / fs::path(m.chain.back()).filename().string(), 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string restored = hers / "into/";  // the one root goes to the destination itself
    for (const auto& [folder, mode] : kHerFolders) {
        struct stat st {};
        ASSERT_EQ(lstat((restored + folder).c_str(), &st), 0) << restored + folder;
        EXPECT_EQ(st.st_uid, her) << folder;
        EXPECT_EQ(st.st_mode & 07777, mode) << folder;
    }
    EXPECT_EQ(testsupport::ReadAll(restored + "home/pub/ro/f0.txt"), "home/pub/ro 0");
}

// The temporaries of our form below `folder`, and how many of them are not root's.
struct Temporaries {
    std::vector<std::string> paths;
    int givenAway = 0;
};
Temporaries TemporariesBelow(const std::string& folder) {
    Temporaries found;
    for (const std::string& path : testsupport::TemporaryFiles(folder)) {
        found.paths.push_back(path);
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && st.st_uid != 0)
            ++found.givenAway;
    }
    return found;
}

// A root restore of her files on the temporary-name path (a FUSE mirror of a disk: no file without
// a name there), killed midway: each file written and not yet named is left under a temporary name,
// already hers. On the disk as the kill left it, and on a copy of it as a power cut then would have
// left it, the next root restore removes every one of them; and a backup run of a folder that holds
// such files stores none.
TEST(RestoreKilledFolders, TemporariesARootRestoreGaveAwayAreSweptAfterAKillAndAPowerCutAndNeverStored) {
    if (geteuid() != 0)
        GTEST_SKIP() << "owners are given away by root only";
    const uid_t her = testsupport::kNobody;
    RestoreHome m;
    const int files = BackUpHerFolders(m, 30, her);
    const std::string archive = m.chain.back();
    testsupport::LoopMount disk(m.home.dir, m.home.dir / "disk", "QB_DISK", "ext4", testsupport::PowerCutMountOptions("ext4"));
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    const std::string onDisk = disk.MountPoint() + "/restored/";
    ASSERT_TRUE(fs::create_directory(onDisk));
    {
        testsupport::FuseMount mirror(onDisk, m.home.dir / "mirror");
        if (!mirror.Skip().empty())
            GTEST_SKIP() << mirror.Skip();
        const std::string into = mirror.MountPoint() + "/";
        testsupport::EnvGuard destination{kIntoVariable, into};
        const int status = RunRestoreOfItsOwn(archive, files / 2, into);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }
    ASSERT_TRUE(testsupport::CommitJournal(disk.MountPoint()));
    const std::unique_ptr<testsupport::LoopMount> cut =
        testsupport::LoopMount::AfterPowerCut(disk, m.home.dir, m.home.dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    const std::string onCut = cut->MountPoint() + "/restored/";
    const Temporaries killed = TemporariesBelow(onDisk);
    EXPECT_GT(killed.givenAway, 0) << "the kill left no temporary of hers";
    EXPECT_GT(TemporariesBelow(onCut).givenAway, 0) << "the cut left no temporary of hers";

    // a backup run of a folder that holds such files (and a file changed) stores none of them
    for (const std::string& path : killed.paths)
        fs::copy_file(path, m.Root() + "home/pub/" + fs::path(path).filename().string());
    m.Write("home/pub/changed.txt", "changed");
    m.Run(false);
    const std::string back = m.home.dir / "back/";
    const RestoreHome::Outcome stored = m.Restore(m.chain.back(), back);
    ASSERT_EQ(stored.result, CZkBkDiskReadThread::kResultOk) << stored.failure;
    EXPECT_EQ(testsupport::TemporaryFiles(back), std::vector<std::string>{});
    EXPECT_EQ(testsupport::ReadAll(back + "home/pub/changed.txt"), "changed");

    // the next root restore, into the disk as the kill left it and into the copy the cut left
    for (const std::string& folder : {onDisk, onCut}) {
        SCOPED_TRACE(folder);
        const RestoreHome::Outcome again = m.Restore(archive, folder);
        ASSERT_EQ(again.result, CZkBkDiskReadThread::kResultOk) << again.failure;
        EXPECT_EQ(again.counts.restored, files);
        EXPECT_EQ(testsupport::TemporaryFiles(folder), std::vector<std::string>{});
    }
}

}  // namespace
