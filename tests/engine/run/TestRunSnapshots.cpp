/*
 * Runs a backup against a real btrfs subvolume on a loop mount and checks that the run reads a
 * snapshot, not the live files. The fixture mounts the file system, creates the subvolume and adds
 * a project whose root lies in it. Each test then sets hooks on the starter, which change the live
 * root or the snapshot while the run is under way, and calls the run. The outcome, the archive on
 * disk, the saved catalogue and the log are compared with what the root held beforehand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/vss/Snapshots.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "tests/engine/run/ProbeRun.h"
#include "tests/engine/shadowcopy/ShadowCopyLibraries.h"
#include "tests/support/LoopMount.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;
using testsupport::ProbeOutcome;
using testsupport::ProbeRun;
using testsupport::ProbeRunHome;

namespace {

// Whole backup runs, every stage real, of a project that reads open files, with its root inside a
// btrfs subvolume: the run reads the root in a snapshot of the subvolume.
class RunSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_btrfs = std::make_unique<testsupport::LoopMount>(home.Dir(), home.Dir() / "btrfs", "QB_SNAP", "btrfs");
        // A skip or a fatal failure here keeps the test body from running, but gtest still calls
        // TearDown.
        if (!m_btrfs->Skip().empty())
            GTEST_SKIP() << m_btrfs->Skip();
        m_subvolume = m_btrfs->MountPoint() + "/home";
        ASSERT_EQ(testsupport::RunProgram({"btrfs", "subvolume", "create", m_subvolume}), 0);
        // The trailing slash matters: file names are appended to the root directly, and the mapped
        // root is expected to end in "/ana/docs/".
        m_root = m_subvolume + "/ana/docs/";
        fs::create_directories(m_root + "notes");
        engine::InstallShadowCopyLoader(testsupport::RealShadowCopyLoader());
        m_control = home.AddProject("Docs", [&](CBkProject& p) {
            p.bEnableLocked = true;
            ProbeRunHome::AddRoot(p, m_root);
        });
        home.starter.realWriting = true;
    }
    void TearDown() override { engine::InstallShadowCopyLoader(nullptr); }

    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the caller goes on. An existing file is replaced; the parent folder must exist.
    static void Write(const std::string& path, const std::string& content) { std::ofstream(path) << content; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The snapshots of the subvolume that are still there.
    std::vector<std::string> Snapshots() const {
        std::vector<std::string> left;
        for (const auto& item : fs::directory_iterator(m_subvolume))
            if (item.path().filename().string().starts_with(".QuentoShadowCopy-"))
                left.push_back(item.path().string());
        return left;
    }
    // The archives in the project's backup folder.
    std::vector<std::string> Archives() const {
        std::vector<std::string> found;
        const std::string folder = home.Dir() / "Backup/Docs";
        // The folder may not exist before the first run, and iterating over a missing one would
        // throw. Directories are left out, so one that blocks the final name does not count as an
        // archive.
        if (fs::is_directory(folder))
            for (const auto& item : fs::directory_iterator(folder))
                if (item.is_regular_file())
                    found.push_back(item.path().string());
        return found;
    }
    // What `7z x` takes out of the archive: path inside it -> content, without the extra entries.
    std::map<std::string, std::string> Extract(const std::string& archive) {
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string out = home.Dir() / ("x" + std::to_string(++m_extracts));
#pragma GCC diagnostic pop
        std::string output;
        // EXPECT is used because ASSERT cannot return from a function that yields a value. The -y
        // keeps 7z from waiting for an answer.
        EXPECT_EQ(testsupport::RunProgram({"7z", "x", "-y", "-o" + out, archive}, &output), 0) << output;
        std::map<std::string, std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(out))
            if (item.is_regular_file())
                found[fs::relative(item.path(), out).string()] = Read(item.path());
        // Erasing a missing key does nothing, so these two lines do not prove that the extra
        // entries were there.
        found.erase("project.cfg");
        found.erase("LastFilesList.lst");
        return found;
    }

    ProbeRunHome home;
    // Declared after home so that it is destroyed before it: the mount point lies inside home's
    // folder.
    std::unique_ptr<testsupport::LoopMount> m_btrfs;
    std::string m_subvolume;
    std::string m_root;
    std::shared_ptr<CBkRunControl> m_control;
    int m_extracts = 0;
};

}  // namespace

// What the live root gets after the snapshot, before and while the files are stored, reaches
// neither the archive nor the catalogue; the catalogue and the archive name the root by its own
// path. The snapshot is gone when the run ends, however it ends.
TEST_F(RunSnapshotTest, AWholeRunReadsTheSnapshotAndDeletesItOnEveryWayOut) {
    enum class End { Finished, Stopped, Failed };
    const struct {
        End end;
        int32_t result;
    } cases[] = {
        {End::Finished, CZkBackupThread::kResultOk},
        {End::Stopped, CZkBackupThread::kResultCancelled},
        {End::Failed, CZkBackupThread::kResultFailed},
    };
    for (const auto& c : cases) {
        const std::string what = "end " + std::to_string(static_cast<int>(c.end));
        // The finished case leaves an archive behind, which would break the later cases, where
        // none is expected.
        for (const std::string& archive : Archives())
            fs::remove(archive);
        // The runs share one root, so each round puts back the files the hooks changed: plan.txt
        // gets its first text, gone.txt returns and late.txt goes.
        Write(m_root + "plan.txt", "first draft");
        Write(m_root + "notes/gone.txt", "deleted while the backup ran");
        fs::remove(m_root + "late.txt");
        std::string snapshotRoot;
        home.starter.afterShadowCopies = [&](ProbeRun&) {
            Write(m_root + "late.txt", "made after the snapshot");
            fs::remove(m_root + "notes/gone.txt");
        };
        int stores = 0;
        home.starter.beforeStore = [&](ProbeRun& run) {
            // Only the first store acts, but the count goes on: the first call makes it 1 and
            // passes, the second makes it 2 and returns.
            if (++stores > 1)
                return;
            // The new text is longer than the 11 bytes of "first draft", so a read of the live
            // file would show in the catalogued size as well as in the content.
            Write(m_root + "plan.txt", "rewritten while the backup ran, and longer");
            if (c.end == End::Stopped)
                run.GetRunControl().Stop();
            if (c.end == End::Failed)
                fs::create_directories(run.FinalArchiveName());  // the archive cannot be renamed onto it
        };
        const ProbeOutcome outcome = home.Run(*m_control, false, true);
        EXPECT_EQ(outcome.result, c.result) << what << ": " << outcome.worstMessage;
        EXPECT_GE(stores, 1) << what;
        ASSERT_EQ(outcome.mappedRoots.size(), 1u) << what;
        EXPECT_TRUE(outcome.mappedRoots[0].starts_with(m_subvolume + "/.QuentoShadowCopy-")) << outcome.mappedRoots[0];
        EXPECT_TRUE(outcome.mappedRoots[0].ends_with("/ana/docs/")) << outcome.mappedRoots[0];
        EXPECT_EQ(Snapshots(), std::vector<std::string>{}) << what;
        // The maps must match exactly: gone.txt is listed though the live file was deleted, and
        // late.txt would fail the comparison.
        EXPECT_EQ(outcome.catalogue, (std::map<std::string, int32_t>{{m_root + "notes/gone.txt", 1},
                                                                    {m_root + "plan.txt", 1}}))
            << what << ": collected from the snapshot, named by the root's own path";
        if (c.end == End::Failed)
            fs::remove_all(outcome.finalName);
        const std::vector<std::string> archives = Archives();
        if (c.end != End::Finished) {
            EXPECT_EQ(archives, std::vector<std::string>{}) << what;
            continue;
        }
        EXPECT_EQ(outcome.errors + outcome.warnings, 0) << home.Log();
        ASSERT_EQ(archives.size(), 1u);
        // Paths inside the archive start at the root's last folder, "docs", with no trace of the
        // snapshot's name.
        EXPECT_EQ(Extract(archives[0]), (std::map<std::string, std::string>{{"docs/plan.txt", "first draft"},
                                                                          {"docs/notes/gone.txt",
                                                                           "deleted while the backup ran"}}));
        CBkProjectFileList saved;
        ASSERT_TRUE(saved.Load(home.Dir() / "Projects/Docs/LastFilesList.lst")) << saved.GetError().Text();
        ASSERT_EQ(saved.Folders.size(), 1u);
        EXPECT_EQ(saved.Folders[0]->Path, m_root);
        const CBkFileEntry* plan = saved.Folders[0]->FindEntry("", "plan.txt");
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->Size, static_cast<int64_t>(std::string("first draft").size()));
        EXPECT_EQ(saved.Folders[0]->FindEntry("", "late.txt"), nullptr);
    }
    // The text stops at the prefix because the rest of the snapshot's name is not fixed. The log
    // is checked once, after the three runs.
    EXPECT_TRUE(home.Logged("#N#PRJ#Docs#VSS - Success mapping. To [" + m_subvolume + "/.QuentoShadowCopy-"));
}

// A snapshot that cannot be deleted (here it holds a subvolume of its own) is named in a warning,
// so that the user can free its space.
TEST_F(RunSnapshotTest, ASnapshotThatCannotBeDeletedIsAWarning) {
    Write(m_root + "plan.txt", "first draft");
    std::vector<std::string> taken;
    home.starter.afterShadowCopies = [&](ProbeRun&) {
        taken = Snapshots();
        // A failed ASSERT in the hook leaves only the hook, and the run continues. That is why the
        // size is asserted again after the run, before taken[0] is used.
        ASSERT_EQ(taken.size(), 1u);
        // The snapshot must be made writable first, or the nested subvolume could not be created
        // in it.
        ASSERT_EQ(testsupport::RunProgram({"btrfs", "property", "set", "-ts", taken[0], "ro", "false"}), 0);
        ASSERT_EQ(testsupport::RunProgram({"btrfs", "subvolume", "create", taken[0] + "/nested"}), 0);
    };
    const ProbeOutcome outcome = home.Run(*m_control, false, true);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk) << outcome.worstMessage;
    EXPECT_EQ(outcome.warnings, 1);
    EXPECT_TRUE(home.Logged("#W#PRJ#Docs#VSS - snapshot not deleted [" + taken[0] + "]")) << home.Log();
    EXPECT_EQ(Snapshots(), taken);
    // The nested subvolume goes first, since it is what blocks the deletion. The snapshot can then
    // be deleted, which shows nothing else held it.
    EXPECT_EQ(testsupport::RunProgram({"btrfs", "subvolume", "delete", taken[0] + "/nested"}), 0);
    EXPECT_TRUE(platform::vss::DeleteSnapshot(taken[0]).Ok());
}
