// Power cuts in the middle of restores, of new files and over older versions, on ext4 and xfs,
// with a second disk mounted inside the restore's folder: every name holds the old version, the new
// one whole, or (a new file) nothing; never a torn file. The same restore again, changed files
// only, then brings every file to its new version, and a backup run of what a cut left stores no
// torn file. Each cut is taken as the restore is about to give a chosen file its name: the
// restore held there, another program's flush commits what each disk's journal holds (every name
// given so far, and whatever data were flushed), and the images are copied.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/FileUtil.h"
#include "tests/engine/restore/PowerCutDisks.h"
#include "tests/engine/restore/RestoreHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PowerCutDisks;
using testsupport::ReadRestoredTree;
using testsupport::ReadTree;
using testsupport::RestoreHome;
using testsupport::Tree;

constexpr int kCutTreeFiles = 240;
constexpr size_t kNamedTogether = 40;  // several batches, each with files on both disks
constexpr int kCutsAt[] = {1, 95, 205};  // the namings the power is cut at (1: before any name)

// Every third file on the inner disk.
std::string CutTreeName(int i) {
    return std::string(i % 3 == 0 ? "inner/" : "") + "d" + std::to_string(i % 4) + "/file " + std::to_string(i) + ".txt";
}

void WriteCutTree(RestoreHome& m) {
    for (int i = 0; i < kCutTreeFiles; ++i)
        m.Write(CutTreeName(i), std::string(2000 + 37 * i, static_cast<char>('a' + i % 26)));
}

// Older versions of every file: other bytes, other sizes, other times, all on the disk.
Tree WriteOldVersions(const std::string& into, const Tree& newer) {
    int i = 0;
    for (const auto& [relative, file] : newer) {
        const std::string path = into + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << std::string(50 + ++i % 30, 'o');
    }
    sync();
    return ReadRestoredTree(into);
}

// A name a replacing file takes for a moment beside its own (platform/core/TempFiles.h): whole,
// and removed by the next program that writes there.
bool IsTemporaryName(const std::string& relative) { return relative.find(".qbtmp-") != std::string::npos; }

// What a cut left below `folder`: each file counted as old, new or torn; every name of a file that
// had an older version is still there.
struct Left {
    int olds = 0;
    int news = 0;
    int absent = 0;
    std::vector<std::string> torn;
};
Left LookAtWhatACutLeft(const std::string& folder, const Tree& newer, const Tree& older) {
    Left left;
    const Tree found = ReadRestoredTree(folder);
    for (const auto& [relative, file] : newer) {
        const auto at = found.find(relative);
        const auto old = older.find(relative);
        if (at == found.end()) {
            ++left.absent;
            EXPECT_EQ(old, older.end()) << relative << " lost its older version";
        } else if (at->second == file) {
            ++left.news;
        } else if (old != older.end() && at->second == old->second) {
            ++left.olds;
        } else {
            left.torn.push_back(relative);
        }
    }
    for (const auto& [relative, file] : found)
        EXPECT_TRUE(newer.contains(relative) || IsTemporaryName(relative)) << relative << " is no file of the tree";
    return left;
}

class RestorePowerCutMidway : public ::testing::TestWithParam<testsupport::PowerCutCase> {};

TEST_P(RestorePowerCutMidway, EveryNameHoldsTheOldFileTheNewOneWholeOrNothing) {
    const testsupport::PowerCutCase& c = GetParam();
    RestoreHome m;
    PowerCutDisks disks(m.home.dir, "disk", c.fsType, c.mirrored);
    if (!disks.Skip().empty())
        GTEST_SKIP() << disks.Skip();
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    WriteCutTree(m);
    m.Run(true);
    const Tree& newer = m.trees.back();
    const std::string into = disks.Folder();
    const Tree older = c.replacing ? WriteOldVersions(into, newer) : Tree();
    ASSERT_TRUE(testsupport::CommitJournal(disks.outer.MountPoint()));

    std::vector<PowerCutDisks::Cut> cuts;
    std::atomic<int> named{0};
    platform::ThreadHandle worker;
    platform::AtomicFile::WrittenHook = [&](const std::string& path) {
        if (!path.starts_with(into))
            return;
        const int n = ++named;
        if (std::find(std::begin(kCutsAt), std::end(kCutsAt), n) == std::end(kCutsAt))
            return;
        worker.Suspend();  // its helpers stop at their next buffer
        EXPECT_TRUE(testsupport::CommitJournal(disks.outer.MountPoint()));
        EXPECT_TRUE(testsupport::CommitJournal(disks.inner->MountPoint()));
        cuts.push_back(disks.CutNow(m.home.dir, "cut" + std::to_string(n)));
        worker.Resume();
    };
    const RestoreHome::Outcome outcome = m.Restore(
        m.chain.back(), into, [](engine::RestoreRequest& request) { request.namingBatch = kNamedTogether; }, nullptr,
        [&](CZkBkDiskReadThread& thread) { worker = thread.Handle(); });
    platform::AtomicFile::WrittenHook = nullptr;
    ASSERT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    ASSERT_EQ(outcome.counts.restored, kCutTreeFiles);
    ASSERT_TRUE(ReadRestoredTree(into) == newer);
    ASSERT_EQ(cuts.size(), std::size(kCutsAt));

    for (size_t k = 0; k < cuts.size(); ++k) {
        SCOPED_TRACE("the cut at naming " + std::to_string(kCutsAt[k]));
        if (!cuts[k].Skip().empty())
            GTEST_SKIP() << cuts[k].Skip();
        const Left left = LookAtWhatACutLeft(cuts[k].folder, newer, older);
        EXPECT_EQ(left.torn, std::vector<std::string>{}) << "named files torn";
        if (k == 0)
            EXPECT_EQ(left.news, 0) << "a name was given before the first one";
        else
            EXPECT_GT(left.news, 0);
        EXPECT_GT(left.olds + left.absent, 0) << "the cut came after every file was named";

        // Files under a temporary name (a file system without unnamed files: the FUSE mirror)
        // are this process's, which lives on here, and so are kept by the next restore's sweep;
        // after a real cut they are another boot's, which it removes (TempFiles' tests): gone here.
        for (const auto& [relative, file] : ReadTree(cuts[k].folder)) {
            if (IsTemporaryName(relative))
                fs::remove(cuts[k].folder + relative);
        }
        // the same restore again, changed files only, brings every file to its new version
        const RestoreHome::Outcome again = m.Restore(m.chain.back(), cuts[k].folder, [](engine::RestoreRequest& request) {
            request.options.bOnlyModified = true;
        });
        ASSERT_EQ(again.result, CZkBkDiskReadThread::kResultOk) << again.failure;
        EXPECT_EQ(again.counts.failed, 0);
        EXPECT_EQ(again.counts.unchanged, left.news);
        EXPECT_TRUE(ReadRestoredTree(cuts[k].folder) == newer);
    }
}

// A project's own folder restored to its place and cut midway: the next backup run reads what the
// cut left and stores no torn file (it stores only what differs from its catalogue; a torn file
// with the stored time would be one).
TEST(RestorePowerCutMidwayRun, ARunAfterACutStoresNoTornFile) {
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    WriteCutTree(m);
    m.Run(true);
    const Tree newer = m.trees.back();
    fs::remove_all(m.Root());
    fs::create_directories(m.Root());
    testsupport::LoopMount disk(m.home.dir, m.Root(), "QB_ROOT", "ext4", testsupport::PowerCutMountOptions("ext4"));
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();

    std::unique_ptr<testsupport::LoopMount> cut;
    std::atomic<int> named{0};
    platform::ThreadHandle worker;
    platform::AtomicFile::WrittenHook = [&](const std::string& path) {
        if (!path.starts_with(m.Root()) || ++named != 2 * static_cast<int>(kNamedTogether) + 10)
            return;
        worker.Suspend();
        EXPECT_TRUE(testsupport::CommitJournal(disk.MountPoint()));
        cut = testsupport::LoopMount::AfterPowerCut(disk, m.home.dir, m.home.dir / "cut");
        worker.Resume();
    };
    const RestoreHome::Outcome outcome = m.Restore(
        m.chain.back(), "", [](engine::RestoreRequest& request) { request.namingBatch = kNamedTogether; }, nullptr,
        [&](CZkBkDiskReadThread& thread) { worker = thread.Handle(); });
    platform::AtomicFile::WrittenHook = nullptr;
    ASSERT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    ASSERT_TRUE(cut);
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();

    // the machine comes back with the cut disk in the project's folder
    ASSERT_TRUE(disk.Remount(m.home.dir / "before-the-cut"));
    ASSERT_TRUE(cut->Remount(m.Root()));
    const Left left = LookAtWhatACutLeft(m.Root(), newer, {});
    EXPECT_EQ(left.torn, std::vector<std::string>{});
    ASSERT_GT(left.news, 0);
    ASSERT_GT(left.absent, 0);
    m.Run(false);
    const std::string back = m.home.dir / "back/";
    const RestoreHome::Outcome restored = m.Restore(m.chain.back(), back);
    ASSERT_EQ(restored.result, CZkBkDiskReadThread::kResultOk) << restored.failure;
    const Tree stored = ReadTree(back);
    EXPECT_EQ(static_cast<int>(stored.size()), left.news);
    for (const auto& [relative, file] : stored)
        EXPECT_EQ(file, newer.at(relative)) << relative << " stored torn";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(FileSystems, RestorePowerCutMidway, ::testing::ValuesIn(testsupport::kPowerCutCases),
                         testsupport::PowerCutCaseName);
