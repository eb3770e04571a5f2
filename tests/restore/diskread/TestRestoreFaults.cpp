// What a restore does where the archive, the catalogue or the user does not go along: names that
// lead outside the roots, a project name taken from an archive name, files that cannot be
// extracted, older archives missing or damaged, wrong passwords, a stop at each step. Each time
// the user's files outside what is restored stay as they were, and the project is let go.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "tests/restore/diskread/RestoreHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::ReadTree;
using testsupport::RestoreHome;
using Answer = platform::ui::Answer;

constexpr const char* kStamp = "_m12-13-2026_10#00#00.zip";

// A file of a crafted catalogue: its place below the root and its bytes.
struct CraftedFile {
    std::string folder;
    std::string name;
    std::string content;
    bool stored = true;  // the archive holds it
};

// An archive made by hand as a run makes one: each root's files under the root's id, the
// catalogue naming them (whatever their names) and project.cfg. Stored, not deflated, so that a
// test can damage a file's bytes.
void CraftArchive(const RestoreHome& m, const std::string& archive,
                  const std::vector<std::pair<std::string, std::vector<CraftedFile>>>& roots) {
    const std::string work = m.home.dir / "craft";
    fs::create_directories(work);
    CBkProjectFileList catalogue;
    platform::ArchiveObject zip;
    ASSERT_TRUE(zip.ArchiveOpen(archive, platform::ArchiveOpenMode::create));
    uint32_t id = 0;
    for (const auto& [path, files] : roots) {
        auto folder = std::make_unique<CBkFileListFolder>(&catalogue, path, ++id);
        for (const CraftedFile& file : files) {
            CBkFileEntry entry;
            entry.Folder = file.folder;
            entry.FileName = file.name;
            entry.Size = static_cast<int64_t>(file.content.size());
            entry.Time = platform::Time(1700000000);
            CBkFileListFolder::SetHashes(entry);
            folder->AppendEntry(entry);
            if (!file.stored)
                continue;
            const std::string source = work + "/source";
            std::ofstream(source, std::ios::binary | std::ios::trunc) << file.content;
            const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
            platform::ArchiveAddInfo info;
            info.sourcePath = source;
            info.nameInArchive = std::to_string(id) + "/" + file.folder + file.name;
            info.level = 0;
            ASSERT_TRUE(zip.ArchiveAddFileWithInfo(info));
        }
        catalogue.Folders.push_back(std::move(folder));
    }
    ASSERT_TRUE(catalogue.Save(work + "/LastFilesList.lst", archive)) << catalogue.GetError().Text();
    ASSERT_TRUE(zip.ArchiveAddFile(work + "/LastFilesList.lst", "LastFilesList.lst"));
    zip.ArchiveClose();
}

// Flips one byte of the first place where `content` lies in the file.
void Damage(const std::string& path, const std::string& content) {
    std::string bytes = ReadAll(path);
    const size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    bytes[at + content.size() / 2] ^= 0x55;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Any temporary file (a half-written one) left below the folder.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> found;
    if (!fs::is_directory(folder))
        return found;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.path().filename().string().find(".qbtmp-") != std::string::npos)
            found.push_back(item.path().string());
    }
    return found;
}

bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// A catalogue naming "../x" and "/etc/x", and a root whose path is relative: nothing is written
// outside the roots, each refused file is named, the others come back, and the run has errors.
TEST(RestoreFaults, NamesLeadingOutsideTheRootsAreRefusedAndTheRestRestored) {
    RestoreHome m;
    const std::string root = m.home.dir / "into/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kStamp);
    CraftArchive(m, archive,
                 {{root,
                   {{"", "a.txt", "kept a"},
                    {"../", "x", "escaped up", false},
                    {"/etc/", "x", "escaped to etc", false},
                    {"sub/", "b.txt", "kept b"}}},
                  {"relative/dir/", {{"", "r.txt", "relative root"}}}});
    const RestoreHome::Outcome outcome = m.Restore(archive);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_EQ(ReadAll(root + "a.txt"), "kept a");
    EXPECT_EQ(ReadAll(root + "sub/b.txt"), "kept b");
    EXPECT_FALSE(fs::exists(m.home.dir / "x"));
    EXPECT_FALSE(fs::exists("/etc/x"));
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_FALSE(fs::exists(m.home.dir / "relative"));
    EXPECT_TRUE(Mentions(outcome.failed, "../x")) << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(Mentions(outcome.failed, "/etc/x")) << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(Mentions(outcome.failed, "relative/dir/r.txt")) << ::testing::PrintToString(outcome.failed);
    EXPECT_EQ(outcome.counts.restored, 2);
}

// The project folder the restore needs for the catalogue goes at the end only when the restore
// made it: a folder of that name that was there before (without project.cfg) keeps its files.
TEST(RestoreFaults, TheCleanUpRemovesOnlyWhatTheRestoreMade) {
    for (const bool folderBefore : {true, false}) {
        RestoreHome m;
        const std::string project = m.home.dir / "Projects/Other/";
        if (folderBefore) {
            fs::create_directories(project);
            std::ofstream(project + "keep.txt") << "the user's own";
        }
        const std::string archive = m.home.dir / (std::string("Other") + kStamp);
        CraftArchive(m, archive, {{m.home.dir / "into/", {{"", "a.txt", "a"}}}});
        const RestoreHome::Outcome outcome = m.Restore(archive);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
        EXPECT_EQ(fs::exists(project + "keep.txt"), folderBefore);
        EXPECT_EQ(fs::exists(project), folderBefore);
        EXPECT_FALSE(fs::exists(project + "LastFilesList.~ls"));
        EXPECT_TRUE(fs::is_directory(m.home.dir / "Projects"));
        EXPECT_FALSE(fs::exists(m.home.config.BackupFolder + "Other")) << "made empty and removed";
    }
}

// A project name taken from an archive's name is held to the rules of a typed one: an archive
// whose name gives none, or a name that is no folder name, ends the run before any folder is made.
TEST(RestoreFaults, AnArchiveNameThatGivesNoProjectNameIsRefused) {
    for (const std::string& prefix : {std::string(""), std::string(".."), std::string(".hidden")}) {
        RestoreHome m;
        std::ofstream(m.home.dir / "Projects/keep.txt") << "kept";
        const std::string archive = m.home.dir / (prefix + kStamp);
        CraftArchive(m, archive, {{m.home.dir / "into/", {{"", "a.txt", "a"}}}});
        const RestoreHome::Outcome outcome = m.Restore(archive);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultError) << prefix;
        EXPECT_TRUE(outcome.failure.starts_with("Archive name [" + prefix + kStamp + "]")) << outcome.failure;
        EXPECT_EQ(ReadAll(m.home.dir / "Projects/keep.txt"), "kept") << prefix;
        EXPECT_FALSE(fs::exists(m.home.dir / "into")) << prefix;
    }
}

// A file whose bytes do not match their CRC: the user is asked, goes on; the file that was there
// stays as it was, nothing half-written is left, the other files come back, the run has errors.
TEST(RestoreFaults, AFileThatCannotBeExtractedLeavesTheExistingFileAsItWas) {
    RestoreHome m;
    const std::string root = m.home.dir / "into/";
    const std::string archive = m.home.dir / (std::string("Crafted") + kStamp);
    const std::string damaged = std::string(5000, 'd') + "damaged content";
    CraftArchive(m, archive, {{root, {{"", "a.txt", damaged}, {"", "b.txt", "good b"}}}});
    Damage(archive, damaged);
    fs::create_directories(root);
    std::ofstream(root + "a.txt") << "the user's a";
    const RestoreHome::Outcome outcome = m.Restore(archive);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_TRUE(Mentions(outcome.asked, "No se puede extraer\n[a.txt]\nContinuar?"))
        << ::testing::PrintToString(outcome.asked);
    EXPECT_EQ(ReadAll(root + "a.txt"), "the user's a");
    EXPECT_EQ(ReadAll(root + "b.txt"), "good b");
    EXPECT_TRUE(Mentions(outcome.failed, root + "a.txt"));
    EXPECT_EQ(TemporaryFiles(root), std::vector<std::string>());

    // "No" to the question ends the restore as cancelled.
    m.user->Reply("No se puede extraer", Answer::No);
    const RestoreHome::Outcome stopped = m.Restore(archive);
    EXPECT_EQ(stopped.result, CZkBkDiskReadThread::kResultCancelled);
    EXPECT_EQ(ReadAll(root + "a.txt"), "the user's a");
}

class ChainFaultTest : public ::testing::Test {
protected:
    // full (a, b), incremental (a changed, c new) into a folder, with the password when asked.
    void MakeChain(bool password) {
        m.AddProject([&](CBkProject& project) {
            if (password) {
                ASSERT_TRUE(project.SetPassword("right"));
                project.bStrongEncryption = true;
            }
            project.Target.iTargetType = projects::TargetType::OtherFolder;
            project.Target.sFolder = m.home.dir / "target/";
        });
        m.targetFolder = m.home.dir / "target/";
        m.Write("a.txt", "first a");
        m.Write("b.txt", "b of the full run");
        m.Write("sub/big.bin", std::string(3 << 20, 'g'));
        m.Run(true);
        m.Write("a.txt", "second a");
        m.Write("c.txt", "c of the incremental");
        m.Run(false);
    }

    RestoreHome m;
};

// The full archive moved away: asked for, the user has no disk with it (Cancel): its files are
// named one by one, the incremental's come back, and the run has errors. Put back when asked for,
// the restore is whole. Damaged, it costs its own files only.
TEST_F(ChainFaultTest, AMissingOrDamagedOlderArchiveCostsItsOwnFilesOnly) {
    MakeChain(false);
    const std::string full = m.chain[0];
    const std::string away = m.home.dir / "away.zip";
    fs::rename(full, away);
    const auto fromDisks = [](CZkBkDiskReadThread& worker) { worker.options.bUseLocalCopies = false; };

    m.user->Reply("Enter disk with archive [" + fs::path(full).filename().string() + "] please!", Answer::Cancel);
    const std::string into = m.home.dir / "restored/";
    RestoreHome::Outcome outcome = m.Restore(m.chain[1], into, fromDisks);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_EQ(ReadAll(into + "a.txt"), "second a");
    EXPECT_EQ(ReadAll(into + "c.txt"), "c of the incremental");
    EXPECT_FALSE(fs::exists(into + "b.txt"));
    EXPECT_TRUE(Mentions(outcome.failed, into + "b.txt")) << ::testing::PrintToString(outcome.failed);
    EXPECT_TRUE(Mentions(outcome.failed, into + "sub/big.bin"));
    EXPECT_EQ(outcome.counts.failed, 2);
    EXPECT_TRUE(m.ProjectIsFree());

    // The user brings the disk and says OK.
    m.user->onQuestion = [&](const std::string& text) {
        if (text.starts_with("Enter disk with archive"))
            fs::rename(away, full);
    };
    m.user->Reply("Enter disk with archive", Answer::Ok);
    const std::string whole = m.home.dir / "whole/";
    outcome = m.Restore(m.chain[1], whole, fromDisks);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_FALSE(outcome.errors) << ::testing::PrintToString(outcome.failed);
    EXPECT_EQ(ReadTree(whole), m.trees[1]);
    m.user->onQuestion = nullptr;

    // Damaged beyond reading: the same, without a question.
    std::ofstream(full, std::ios::binary | std::ios::trunc) << "no archive at all";
    const std::string damaged = m.home.dir / "damaged/";
    outcome = m.Restore(m.chain[1], damaged, fromDisks);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_EQ(ReadAll(damaged + "c.txt"), "c of the incremental");
    EXPECT_TRUE(Mentions(outcome.failed, damaged + "b.txt")) << ::testing::PrintToString(outcome.failed);
}

// A wrong password, then the right one: every file comes back. "Saltar" for every file: none is
// written, the files that were there stay as they were, each is named.
TEST_F(ChainFaultTest, AWrongPasswordThenTheRightOneOrSaltar) {
    MakeChain(true);
    using platform::ui::PasswordChoice;
    m.user->passwords = {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Ok, "right"}};
    const std::string into = m.home.dir / "restored/";
    RestoreHome::Outcome outcome = m.Restore(m.chain[1], into);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_FALSE(outcome.errors) << ::testing::PrintToString(outcome.failed);
    EXPECT_EQ(ReadTree(into), m.trees[1]);
    EXPECT_TRUE(Mentions(outcome.asked, "password again"));

    const std::string skipped = m.home.dir / "skipped/";
    fs::create_directories(skipped);
    std::ofstream(skipped + "a.txt") << "the user's a";
    m.user->passwords = {{PasswordChoice::Ok, "wrong"}};
    for (int i = 0; i < 4; ++i)
        m.user->passwords.push_back({PasswordChoice::Skip, ""});
    outcome = m.Restore(m.chain[1], skipped);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_EQ(outcome.counts.failed, 4);
    EXPECT_EQ(ReadAll(skipped + "a.txt"), "the user's a");
    EXPECT_FALSE(fs::exists(skipped + "b.txt"));
    EXPECT_EQ(TemporaryFiles(skipped), std::vector<std::string>());
    EXPECT_TRUE(m.ProjectIsFree());

    // Cancel at the first ask: nothing is restored, the project is let go.
    m.user->passwords.clear();
    outcome = m.Restore(m.chain[1], m.home.dir / "cancelled/");
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultCancelled);
    EXPECT_TRUE(m.ProjectIsFree());
}

// While the project is restored its runs are held: a start finds it busy; its schedule is off and
// comes back afterwards.
TEST_F(ChainFaultTest, TheProjectsRunsAreHeldWhileItIsRestored) {
    MakeChain(false);
    bool restoringSeen = false;
    bool startRefused = false;
    bool scheduleOff = false;
    m.user->onQuestion = [&](const std::string& text) {
        if (text != "folders")
            return;
        restoringSeen = (m.control->GetState() & CBkRunControl::kRestoring) != 0;
        scheduleOff = !m.Project().bScheduleEnable;
        testsupport::RunHome::Start(*m.control);
        startRefused = !m.control->IsRunning() && !m.control->GetRunHandle().IsValid();
    };
    const RestoreHome::Outcome outcome = m.Restore(m.chain[1], m.home.dir / "restored/");
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(restoringSeen);
    EXPECT_TRUE(scheduleOff);
    EXPECT_TRUE(startRefused);
    EXPECT_TRUE(m.home.Logged("Project not started (Manual)"));
    EXPECT_TRUE(m.Project().bScheduleEnable);
    EXPECT_TRUE(m.ProjectIsFree());
}

// A stop at each step (the status it shows as it begins): the restore ends as cancelled, no file
// is left half-written, the project is let go, and the next restore brings everything back.
TEST_F(ChainFaultTest, AStopAtEachStepLeavesNothingHalfWritten) {
    MakeChain(false);
    const char* steps[] = {"Get project info",
                           "Read archive",
                           "Open archive [",
                           "Extract file list",
                           "Get root folder info",
                           "Select using local/removable copy of archive",
                           "Restaurar archivos desde el actual",
                           "Extraer carpeta root[",
                           "Extraer arch '",
                           "Extraer archivos de archivos previos",
                           "Open prev archive [",
                           "Extract file '"};
    int run = 0;
    for (const char* step : steps) {
        const std::string into = m.home.dir / ("stopped" + std::to_string(++run) + "/");
        testsupport::RecordingView view;
        CZkBkDiskReadThread* running = nullptr;
        view.onStatus = [&](const std::string& text) {
            if (text.starts_with(step) && running)
                running->RequestCancel();
        };
        const RestoreHome::Outcome outcome =
            m.Restore(m.chain[1], into, [&](CZkBkDiskReadThread& worker) { running = &worker; }, &view);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultCancelled) << step;
        EXPECT_EQ(outcome.endValue, 2) << step;
        EXPECT_EQ(TemporaryFiles(into), std::vector<std::string>()) << step;
        EXPECT_FALSE(fs::exists(m.ProjectFolder() + "LastFilesList.~ls")) << step;
        EXPECT_TRUE(m.ProjectIsFree()) << step;
    }
    const std::string into = m.home.dir / "after/";
    const RestoreHome::Outcome outcome = m.Restore(m.chain[1], into);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_EQ(ReadTree(into), m.trees[1]);
}

// A pause in the middle of a large file holds the restore there (the file not yet under its name)
// until it is resumed; then it ends as if it had never paused.
TEST_F(ChainFaultTest, APauseHoldsTheRestoreUntilItIsResumed) {
    MakeChain(false);
    const std::string into = m.home.dir / "paused/";
    testsupport::RecordingView view;
    CZkBkDiskReadThread* running = nullptr;
    std::thread user;
    std::atomic<bool> held{false};
    std::atomic<bool> namedWhileHeld{true};
    view.onStatus = [&](const std::string& text) {
        if (text.find("'tree/sub/big.bin'") == std::string::npos || user.joinable())
            return;
        platform::ThreadHandle handle = running->Handle();
        running->Suspend();
        user = std::thread([&, handle]() mutable {
            held = testsupport::WaitFor([&] { return handle.IsHeld(); });
            namedWhileHeld = fs::exists(into + "sub/big.bin");
            handle.Resume();
        });
    };
    const RestoreHome::Outcome outcome =
        m.Restore(m.chain[1], into, [&](CZkBkDiskReadThread& worker) { running = &worker; }, &view);
    if (user.joinable())
        user.join();
    EXPECT_TRUE(held);
    EXPECT_FALSE(namedWhileHeld);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_EQ(ReadTree(into), m.trees[1]);
}

}  // namespace
