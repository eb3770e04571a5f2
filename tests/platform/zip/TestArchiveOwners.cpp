// Folder entries and owners: what an archive records of a folder's mode and of each entry's owner
// ("ux"), read back by us and by 7z, unzip and Python's zipfile; an extraction that keeps owners
// gives them back only where the process may (root), with the set-user bit after the owner; the
// folders a private extraction makes are 0700 and listed.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "ZipTestSupport.h"
#include "platform/core/FileUtil.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;

namespace {

constexpr uint32_t kUid = 1234;
constexpr uint32_t kGid = 2345;

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// An archive of a folder entry "docs/private/" (0700, kUid:kGid) and a file in it (mode 04755, the
// file's own owner).
std::string WriteOwnersArchive(const testsupport::TempDir& dir) {
    const std::string file = dir / "diary.txt";
    WriteBytes(file, "dear diary");
    EXPECT_EQ(chmod(file.c_str(), 04755), 0);
    if (geteuid() == 0) {
        EXPECT_EQ(chown(file.c_str(), kUid, kGid), 0);
        EXPECT_EQ(chmod(file.c_str(), 04755), 0);  // the owner's change cleared the bit
    }
    const std::string path = dir / "owners.zip";
    ArchiveObject zip;
    EXPECT_TRUE(zip.ArchiveOpen(path, ArchiveOpenMode::create));
    EXPECT_TRUE(zip.ArchiveAddFolder({"docs/private", S_IFDIR | 0700, kUid, kGid, 1700000000}));
    EXPECT_TRUE(zip.ArchiveAddFile(file, "docs/private/diary.txt"));
    zip.ArchiveClose();
    return path;
}

TEST(ArchiveOwners, FolderEntriesAndOwnersAreReadBackAndPeersAcceptThem) {
    testsupport::TempDir dir;
    const std::string path = WriteOwnersArchive(dir);
    ArchiveObject zip;
    ASSERT_TRUE(zip.ArchiveOpen(path));
    ASSERT_EQ(zip.ArchiveGetEntryCount(), 2u);
    ArchiveEntryInfo folder;
    ArchiveEntryInfo file;
    ASSERT_TRUE(zip.ArchiveGetEntryInfo(folder, 0));
    ASSERT_TRUE(zip.ArchiveGetEntryInfo(file, 1));
    EXPECT_EQ(folder.GetName(), "docs/private/");
    EXPECT_TRUE(folder.IsDirectory());
    // the folder entries below a prefix, files left out
    EXPECT_EQ(zip.ArchiveFolderEntries("docs/"), std::vector<uint64_t>{0});
    EXPECT_EQ(zip.ArchiveFolderEntries(""), std::vector<uint64_t>{0});
    EXPECT_TRUE(zip.ArchiveFolderEntries("docs/private/x").empty());
    EXPECT_TRUE(zip.ArchiveFolderEntries("plano/").empty());
    EXPECT_EQ(folder.m_uUnixMode, S_IFDIR | 0700u);
    EXPECT_TRUE(folder.m_bHasOwner);
    EXPECT_EQ(folder.m_uOwner, kUid);
    EXPECT_EQ(folder.m_uGroup, kGid);
    EXPECT_EQ(folder.m_tModificationTime, 1700000000);
    const struct stat source = StatOf(dir / "diary.txt");
    EXPECT_TRUE(file.m_bHasOwner);
    EXPECT_EQ(file.m_uOwner, source.st_uid);
    EXPECT_EQ(file.m_uGroup, source.st_gid);
    zip.ArchiveClose();

    EXPECT_EQ(RunProgram({"unzip", "-tq", path}), 0);
    EXPECT_EQ(RunProgram({"7z", "t", path}), 0);
    // zipfile: the folder's mode, and the "ux" field as Info-ZIP's zip writes it
    std::string out;
    EXPECT_EQ(Python("import sys, zipfile, struct\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "assert z.testzip() is None\n"
                     "d = z.getinfo('docs/private/')\n"
                     "assert d.is_dir() and d.external_attr >> 16 == 0o40700, oct(d.external_attr >> 16)\n"
                     "i = d.extra.index(b'ux')\n"
                     "print(struct.unpack('<HHBBIBI', d.extra[i:i + 15]))\n",
                     {path}, &out),
              0)
        << out;
    EXPECT_NE(out.find("(30837, 11, 1, 4, 1234, 4, 2345)"), std::string::npos) << out;
}

// Root's extraction that keeps owners gives each file its owner, group and set-user bit, on one
// thread and on helpers; without keeping owners (and so an ordinary user's) the files are root's;
// unzip -X reads the same owners.
TEST(ArchiveOwners, RootsExtractionGivesFilesTheirOwners) {
    if (geteuid() != 0)
        GTEST_SKIP() << "owners are given back by root only";
    testsupport::TempDir dir;
    const std::string path = WriteOwnersArchive(dir);
    for (const unsigned threads : {1u, 4u}) {
        for (const bool keep : {true, false}) {
            const std::string into = dir / ("out" + std::to_string(threads) + (keep ? "kept" : "plain"));
            ArchiveObject zip;
            ASSERT_TRUE(zip.ArchiveOpen(path));
            zip.ArchiveSetKeepOwners(keep);
            ASSERT_TRUE(zip.ArchiveExtractEntries(std::vector<uint64_t>{0, 1}, into, true, threads,
                                                  [](uint64_t, const CZipException* e) { return e == nullptr; }));
            const struct stat st = StatOf(into + "/docs/private/diary.txt");
            EXPECT_EQ(st.st_uid, keep ? kUid : 0u) << threads;
            EXPECT_EQ(st.st_gid, keep ? kGid : 0u) << threads;
            EXPECT_EQ(st.st_mode & 07777, keep ? 04755u : 0755u) << threads;
        }
    }
    const std::string peer = dir / "unzipX";
    EXPECT_EQ(RunProgram({"unzip", "-qX", path, "-d", peer}), 0);
    EXPECT_EQ(StatOf(peer + "/docs/private/diary.txt").st_uid, kUid);
    EXPECT_EQ(StatOf(peer + "/docs/private").st_uid, kUid);
}

// An ordinary user's extraction of an archive holding other owners (root's) does not fail, and the
// files are hers.
TEST(ArchiveOwners, AnOrdinaryUsersExtractionKeepsTheFilesHers) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    testsupport::TempDir dir;
    const std::string path = WriteOwnersArchive(dir);  // the file is kUid's: not this user's
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    const std::string into = dir / "hers";
    std::filesystem::create_directory(into);
    ASSERT_EQ(chown(into.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    const int status = testsupport::RunAsUser(testsupport::kNobody, [&] {
        ArchiveObject zip;
        if (!zip.ArchiveOpen(path))
            return 1;
        zip.ArchiveSetKeepOwners(true);
        bool failed = false;
        zip.ArchiveExtractEntries(std::vector<uint64_t>{0, 1}, into, true, 1, [&](uint64_t, const CZipException* e) {
            failed = failed || e != nullptr;
            return true;
        });
        return failed ? 2 : 0;
    });
    ASSERT_EQ(status, 0);
    const struct stat st = StatOf(into + "/docs/private/diary.txt");
    EXPECT_EQ(st.st_uid, testsupport::kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// An extraction with a folder maker gives each folder it makes what the maker decides at once (its
// owner where this process may give it, and its mode) and lists them, outermost first; an ordinary
// one makes them 0777 less the umask, as before.
TEST(ArchiveOwners, AnExtractionGivesTheFoldersItMakesWhatItsMakerDecides) {
    testsupport::TempDir dir;
    const std::string path = WriteOwnersArchive(dir);
    const bool root = MayGiveFilesAway();
    for (const bool withMaker : {true, false}) {
        const std::string into = dir / (withMaker ? "made" : "plain");
        std::filesystem::create_directory(into);
        ArchiveObject zip;
        ASSERT_TRUE(zip.ArchiveOpen(path));
        std::vector<std::string> asked;
        if (withMaker) {
            zip.ArchiveSetFolderMaker([&](const std::string& folder) {
                asked.push_back(folder);
                const bool deep = folder.ends_with("/private");
                return FolderMaking{deep ? 0711u : 02750u, root, testsupport::kNobody, testsupport::kNobody};
            });
        }
        ASSERT_TRUE(zip.ArchiveExtractEntry(1, into));
        const std::vector<ArchiveMadeFolder> made = zip.ArchiveTakeMadeFolders();
        if (!withMaker) {
            const mode_t plain = 0777 & ~CurrentUmask();
            EXPECT_EQ(StatOf(into + "/docs").st_mode & 07777, plain);
            EXPECT_EQ(StatOf(into + "/docs/private").st_mode & 07777, plain);
            EXPECT_TRUE(made.empty());
            continue;
        }
        EXPECT_EQ(asked, (std::vector<std::string>{into + "/docs", into + "/docs/private"}));
        EXPECT_EQ(StatOf(into + "/docs").st_mode & 07777, 02750u);
        EXPECT_EQ(StatOf(into + "/docs/private").st_mode & 07777, 0711u);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[0].path, into + "/docs");
        EXPECT_EQ(made[1].path, into + "/docs/private");
        const struct stat st = StatOf(made[1].path);
        EXPECT_EQ(made[1].identity, (FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}));
        EXPECT_EQ(st.st_uid, root ? testsupport::kNobody : geteuid());
        EXPECT_EQ(made[1].ownerGiven, root);
        EXPECT_FALSE(made[1].ownerRefused.IsSet());
        EXPECT_TRUE(zip.ArchiveTakeMadeFolders().empty());
    }
}

}  // namespace
