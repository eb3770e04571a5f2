// Folders keep their modes through a backup and a restore, and root's restore gives a user's files
// and folders back to her: the chain's newest archive, holding few files, gives the modes of every
// folder, also of folders that hold no file; the folders the restore makes have their modes plus
// the owner's rwx while files go into them, never more for group and others; where the file system
// refuses to give owners, the modes still come back and the end says so once.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileUtil.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/support/FuseMount.h"
#include "tests/support/OtherUser.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RestoreHome;

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Folders of several levels with various modes, each holding a file (0644, what umask 022 gives)
// but for two empty ones; one without its owner's write bit.
const std::map<std::string, mode_t> kFolderModes = {
    {"docs/", 0755}, {"docs/private/", 0700}, {"a/", 0750},       {"a/b/", 0711},
    {"a/b/c/", 0705}, {"ro/", 0555},          {"empty/", 0750},   {"empty/deeper/", 0701},
};

void WriteTree(RestoreHome& m) {
    m.Write("docs/private/diary.txt", "dear diary");
    m.Write("a/b/c/deep.txt", "deep");
    m.Write("a/top.txt", "top");
    m.Write("ro/read-only.txt", "only read");
    fs::create_directories(m.Root() + "empty/deeper");
    for (const auto& [folder, mode] : kFolderModes)
        ASSERT_EQ(chmod((m.Root() + folder).c_str(), mode), 0) << folder;
    for (const char* file : {"docs/private/diary.txt", "a/b/c/deep.txt", "a/top.txt", "ro/read-only.txt"})
        ASSERT_EQ(chmod((m.Root() + file).c_str(), 0644), 0);
}

// The folders of `into` as they were backed up, and no file wider than it was.
void ExpectFolderModes(const std::string& into) {
    for (const auto& [folder, mode] : kFolderModes)
        EXPECT_EQ(StatOf(into + folder).st_mode & 07777, mode) << into + folder;
    EXPECT_EQ(StatOf(into + "docs/private/diary.txt").st_mode & 07777, 0644u);
}

TEST(RestoreFolderModes, FoldersComeBackWithTheirModesFromTheNewestArchive) {
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    WriteTree(m);
    m.Run(true);
    m.Write("later.txt", "the incremental run's only file");
    m.Run(false);

    // Lost and restored to its place, and to another folder: the modes come back, and every folder
    // the restore makes has its mode and the owner's rwx while its files are written.
    std::mutex lock;
    std::map<std::string, mode_t> seen;  // a restored file's folder, as its file was named
    platform::AtomicFile::WrittenHook = [&](const std::string& path) {
        const std::string folder = fs::path(path).parent_path().string();
        const std::lock_guard held(lock);
        seen[folder] = StatOf(folder).st_mode & 07777;
    };
    for (const char* lost : {"docs", "a", "ro", "empty"})
        fs::remove_all(m.Root() + lost);
    const std::string elsewhere = m.home.dir / "restored/";
    for (const std::string& into : {std::string(), elsewhere}) {
        seen.clear();
        const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
        EXPECT_FALSE(outcome.errors) << ::testing::PrintToString(outcome.failed);
        // folder entries are not files
        EXPECT_EQ(outcome.counts.restored, 5);
        EXPECT_EQ(outcome.counts.total, 5);
        const std::string root = into.empty() ? m.Root() : into;  // one root goes to the destination itself
        ExpectFolderModes(root);
        for (const char* made : {"docs/private", "a/b/c", "a"})
            EXPECT_EQ(seen[root + made], kFolderModes.at(std::string(made) + "/")) << made;
        EXPECT_EQ(seen[root + "ro"], 0755u) << "its mode with the owner's rwx while files go in";
    }
    platform::AtomicFile::WrittenHook = nullptr;

    // A folder that is there, wider than its entry, is narrowed; never widened.
    ASSERT_EQ(chmod((m.Root() + "docs/private").c_str(), 0777), 0);
    ASSERT_EQ(chmod((m.Root() + "a").c_str(), 0700), 0);
    const RestoreHome::Outcome again = m.Restore(m.chain.back());
    EXPECT_EQ(again.result, CZkBkDiskReadThread::kResultOk) << again.failure;
    EXPECT_EQ(StatOf(m.Root() + "docs/private").st_mode & 07777, 0700u);
    EXPECT_EQ(StatOf(m.Root() + "a").st_mode & 07777, 0700u);
}

// Root backs up a user's folder (0600 files, a 0700 folder) and restores it to its place: owner,
// group and modes come back, and unzip -X, 7z and zipfile read the same from the archive.
TEST(RestoreFolderModes, RootsRestoreGivesAUsersFilesBackToHer) {
    if (geteuid() != 0)
        GTEST_SKIP() << "owners are given back by root only";
    const uid_t her = testsupport::kNobody;
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    m.Write("home/mail/inbox", "private mail");
    m.Write("home/notes.txt", "notes");
    m.Write("home/tool", "#!/bin/sh\n");
    const std::string home = m.Root() + "home/";
    for (const char* each : {"", "mail", "mail/inbox", "notes.txt", "tool"})
        ASSERT_EQ(lchown((home + each).c_str(), her, her), 0) << each;
    ASSERT_EQ(chmod((home + "mail").c_str(), 0700), 0);
    ASSERT_EQ(chmod((home + "mail/inbox").c_str(), 0600), 0);
    ASSERT_EQ(chmod((home + "notes.txt").c_str(), 0600), 0);
    ASSERT_EQ(chmod((home + "tool").c_str(), 02755), 0);  // set-group: given after the owner
    m.Run(true);

    fs::remove_all(home);
    const RestoreHome::Outcome outcome = m.Restore(m.chain.back());
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_FALSE(outcome.errors) << ::testing::PrintToString(outcome.failed);
    const std::map<std::string, mode_t> expected = {
        {"", 0755}, {"mail", 0700}, {"mail/inbox", 0600}, {"notes.txt", 0600}, {"tool", 02755}};
    for (const auto& [each, mode] : expected) {
        const struct stat st = StatOf(home + each);
        EXPECT_EQ(st.st_uid, her) << each;
        EXPECT_EQ(st.st_gid, her) << each;
        EXPECT_EQ(st.st_mode & 07777, mode) << each;
    }

    // the peers read the archive, and unzip -X gives the same owners
    const std::string archive = m.chain.back();
    const std::string peer = m.home.dir / "unzipX";
    EXPECT_EQ(std::system(("unzip -tq '" + archive + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("7z t '" + archive + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("python3 -c 'import sys, zipfile; assert zipfile.ZipFile(sys.argv[1]).testzip() is None' '" +
                           archive + "'")
                              .c_str()),
              0);
    EXPECT_EQ(std::system(("unzip -qX '" + archive + "' -d '" + peer + "' >/dev/null").c_str()), 0);
    size_t checked = 0;
    for (const auto& item : fs::recursive_directory_iterator(peer)) {
        const std::string path = item.path().string();
        if (path.find("/mail") == std::string::npos && !path.ends_with("notes.txt"))
            continue;
        EXPECT_EQ(StatOf(path).st_uid, her) << path;
        ++checked;
    }
    EXPECT_EQ(checked, 3u);
}

// A file system that refuses every change of owner (bindfs --chown-deny) under root's restore of a
// user's folders: each folder still gets its mode (none is left 0700), every file comes back, and
// the end says once that the owners could not be kept.
TEST(RestoreFolderModes, WhereOwnersAreRefusedTheModesStillComeBackAndTheEndSaysSoOnce) {
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    WriteTree(m);
    if (geteuid() == 0) {
        for (const auto& item : fs::recursive_directory_iterator(m.Root()))
            ASSERT_EQ(lchown(item.path().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    }
    m.Run(true);
    testsupport::FuseMount mirror(m.home.dir / "disk", m.home.dir / "mirror", false, {"--chown-deny"});
    if (!mirror.Skip().empty())
        GTEST_SKIP() << mirror.Skip();
    const std::string into = mirror.MountPoint() + "/restored/";
    const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_EQ(outcome.counts.restored, 4) << ::testing::PrintToString(outcome.failed);
    ExpectFolderModes(into);
    const std::string log = m.home.Log();
    const std::string said = "No se pudieron conservar los propietarios de las carpetas restauradas";
    const size_t first = log.find(said);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "said once: " << log;
    // with its reason in Spanish, the system's words too
    EXPECT_NE(log.find(said + ": cambiar el propietario de "), std::string::npos) << log;
    EXPECT_NE(log.find(": no tiene permiso", first), std::string::npos) << log;
    EXPECT_EQ(log.find(std::strerror(EPERM)), std::string::npos) << log;
}

}  // namespace
