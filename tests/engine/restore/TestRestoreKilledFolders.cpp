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
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include "platform/core/FileUtil.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/OtherUser.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::RestoreHome;

constexpr const char* kKillAtVariable = "QB_TEST_RESTORE_KILL_AT";  // 0: not killed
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
// set, into kIntoVariable when set, and killed as the file numbered by kKillAtVariable is written
// (0, or a number not reached: it ends as any restore ends), counting the files below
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
    std::atomic<int> written{0};
    const std::string below = std::getenv(kBelowVariable) ? std::getenv(kBelowVariable) : "/";
    platform::AtomicFile::WrittenHook = [&](const std::string& path) {
        if (path.starts_with(below) && ++written == at)
            std::raise(SIGKILL);
    };
    engine::RestoreRequest request;
    if (const char* into = std::getenv(kIntoVariable))
        request.destination = into;
    request.archive = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, nullptr, archive);
    request.source.iTargetType = projects::TargetType::OtherFolder;
    request.source.sFolder = fs::path(archive).parent_path().string() + "/";
    request.extractThreads = 4;
    platform::FinalThread<CZkBkDiskReadThread> worker(nullptr, nullptr, std::move(request));
    ASSERT_TRUE(worker.Create());
    worker.Resume();
    ASSERT_EQ(worker.Wait(120000), platform::WaitResult::Signalled);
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
int RunRestoreOfItsOwn(const std::string& archive, int killAt, const std::string& below = "/") {
    testsupport::EnvGuard at{kKillAtVariable, std::to_string(killAt)};
    testsupport::EnvGuard counted{kBelowVariable, below};
    testsupport::EnvGuard from{kArchiveVariable, archive};
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=RestoreKilledFolders.RestoreOfItsOwn";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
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

}  // namespace
