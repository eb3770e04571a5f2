// A power cut in the middle of a restore over older versions of the files: every name that held a
// file holds the old or the new version, never a torn one, and once the machine is back the same
// restore again with changed files only brings every file to its new version (the restore's mark,
// left in the program's folder by the cut, tells it not to trust the sizes and times it finds). The disk (ext4) commits its journal only when asked
// (commit=300) and starts no write-back when a name moves over a file (noauto_da_alloc); the cut is
// taken while the restore is held at a chosen file's naming, right after another program's flush
// has committed what the journal held: the names moved so far, and whatever data were flushed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/restore/RestoreMarks.h"
#include "platform/core/FileUtil.h"
#include "platform/core/TempFiles.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/support/LoopMount.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadTree;
using testsupport::RestoreHome;
using testsupport::Tree;

constexpr int kReplaced = 240;
constexpr int kNew = 40;
constexpr int kCutAtNaming = 120;  // the files named before the cut

std::string NameOf(int i) { return std::string("d") + std::to_string(i % 5) + "/file " + std::to_string(i) + ".txt"; }

// The tree the older versions stand in: other bytes, other sizes, other times, all on the disk.
void WriteOldVersions(const std::string& into, const Tree& newer) {
    int i = 0;
    for (const auto& [relative, file] : newer) {
        if (i++ >= kReplaced)
            break;
        const std::string path = into + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << std::string(50 + i % 30, 'o');
    }
    sync();
}

// The marks of restores in the program's folder, as a cut leaves them; the restarted machine has
// another boot, so none of them belongs to a process that still runs.
std::vector<std::pair<std::string, std::string>> MarksAsACutLeavesThem() {
    std::vector<std::pair<std::string, std::string>> marks;
    for (const auto& item : fs::directory_iterator(engine::RestoreMarkFolder())) {
        marks.emplace_back(testsupport::FromAnotherBoot(item.path().filename().string()),
                           testsupport::ReadAll(item.path().string()));
    }
    return marks;
}

// Restores the tree's newest archive over the older versions and cuts the power while the
// restore is held before its kCutAtNaming-th file's name.
TEST(RestorePowerCut, ACutWhileFilesAreReplacedLeavesEachOldOrNew) {
    RestoreHome m;
    testsupport::LoopMount disk(m.home.dir, m.home.dir / "disk", "QB_RESTORED", "ext4", "commit=300,noauto_da_alloc");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    for (int i = 0; i < kReplaced + kNew; ++i)
        m.Write(NameOf(i), std::string(2000 + 37 * i, static_cast<char>('a' + i % 26)));
    m.Run(true);
    const Tree& newer = m.trees.back();
    const std::string into = disk.MountPoint() + "/restored/";
    WriteOldVersions(into, newer);
    const Tree older = ReadTree(into);
    ASSERT_EQ(older.size(), static_cast<size_t>(kReplaced));

    std::unique_ptr<testsupport::LoopMount> cut;
    std::vector<std::pair<std::string, std::string>> marks;
    std::atomic<int> named{0};
    platform::ThreadHandle worker;
    platform::AtomicFile::WrittenHook = [&](const std::string& path) {
        if (!path.starts_with(into) || ++named != kCutAtNaming)
            return;
        worker.Suspend();  // the helpers stop at their next buffer, the write-back pacer makes no round
        // another program's flush commits the journal: every name moved so far
        const std::string other = disk.MountPoint() + "/other";
        const int fd = open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, "x", 1), 1);
        EXPECT_EQ(fsync(fd), 0);
        close(fd);
        cut = testsupport::LoopMount::AfterPowerCut(disk, m.home.dir, m.home.dir / "cut");
        marks = MarksAsACutLeavesThem();
        worker.Resume();
    };
    const RestoreHome::Outcome outcome =
        m.Restore(m.chain.back(), into, {}, nullptr, [&](CZkBkDiskReadThread& thread) { worker = thread.Handle(); });
    platform::AtomicFile::WrittenHook = nullptr;
    ASSERT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    ASSERT_EQ(ReadTree(into), newer);
    ASSERT_TRUE(cut);
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();

    // the machine comes back with the cut disk where it was, and the program's folder as the cut left it
    const std::string mountPoint = disk.MountPoint();
    ASSERT_TRUE(disk.Remount(m.home.dir / "before-the-cut"));
    ASSERT_TRUE(cut->Remount(mountPoint));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].second, into + std::string(1, '\0'));
    for (const auto& [name, text] : marks)
        std::ofstream(engine::RestoreMarkFolder() + "/" + name, std::ios::binary) << text;
    const std::string after = into;
    const Tree left = ReadTree(after);
    int oldOnes = 0;
    int newOnes = 0;
    for (const auto& [relative, file] : left) {
        const auto wasOld = older.find(relative);
        const auto isNew = newer.find(relative);
        ASSERT_NE(isNew, newer.end()) << relative;
        if (wasOld != older.end() && file == wasOld->second) {
            ++oldOnes;
        } else if (file == isNew->second) {
            ++newOnes;
        } else {
            // only a file that had no older version may be torn (perhaps with its stored size and
            // time: the mark makes the next restore write it again)
            EXPECT_EQ(wasOld, older.end()) << relative << " is neither the old nor the new version";
        }
    }
    for (const auto& [relative, file] : older)
        EXPECT_TRUE(left.contains(relative)) << relative << " lost";
    EXPECT_GT(newOnes, 0) << "the cut came before any file was named";
    EXPECT_GT(oldOnes, 0) << "the cut came after every file was named";

    // the same restore again, changed files only, heals whatever the cut left
    const RestoreHome::Outcome again = m.Restore(m.chain.back(), after, [](engine::RestoreRequest& request) {
        request.options.bOnlyModified = true;
    });
    ASSERT_EQ(again.result, CZkBkDiskReadThread::kResultOk) << again.failure;
    EXPECT_EQ(again.counts.failed, 0);
    EXPECT_EQ(again.counts.restored, kReplaced + kNew) << "the cut's mark says no file there is to be trusted";
    EXPECT_EQ(ReadTree(after), newer);
    EXPECT_TRUE(fs::is_empty(engine::RestoreMarkFolder())) << "the mark stays after its folder was written again";
}

}  // namespace
