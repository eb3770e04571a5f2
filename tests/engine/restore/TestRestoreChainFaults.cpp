// Restores of chains the engine wrote where the archives or the user do not go along: an older
// archive missing or damaged, wrong passwords and "Saltar", a stop at each step, a pause, and the
// project's runs held meanwhile. Each time the user's files outside what is restored stay as they
// were, and the project is let go.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/engine/restore/RestoreHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Mentions;
using testsupport::ReadAll;
using testsupport::ReadTree;
using testsupport::RestoreHome;
using testsupport::TemporaryFiles;
using platform::ui::Answer;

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
    const auto fromDisks = [](engine::RestoreRequest& request) { request.options.bUseLocalCopies = false; };

    // the archives lie in a folder on a disk, not on a removable one: the question says where it was looked for
    const std::string notFound = "No se encuentra el archivo [" + fs::path(full).filename().string() + "] en [" +
                                 fs::path(full).parent_path().string() + "/].";
    m.user->Reply(notFound, Answer::Cancel);
    const std::string into = m.home.dir / "restored/";
    RestoreHome::Outcome outcome = m.Restore(m.chain[1], into, fromDisks);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(Mentions(outcome.asked, notFound)) << ::testing::PrintToString(outcome.asked);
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
        if (text.starts_with(notFound))
            fs::rename(away, full);
    };
    m.user->Reply(notFound, Answer::Ok);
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

// A wrong password, then the right one: every file comes back, the catalogue (encrypted like the
// files) read with it. After a wrong password, "Saltar" ends the restore with the reason before
// anything is written, the project's own catalogue as it was. Cancel at the first ask cancels.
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

    const std::string ownCatalogue = ReadAll(m.ProjectFolder() + "LastFilesList.lst");
    const std::string skipped = m.home.dir / "skipped/";
    fs::create_directories(skipped);
    std::ofstream(skipped + "a.txt") << "the user's a";
    m.user->passwords = {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Skip, ""}};
    outcome = m.Restore(m.chain[1], skipped, [](engine::RestoreRequest& request) {
        request.options.bRestoreProjectState = true;  // the catalogue goes over the project's own
    });
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultFailed);
    EXPECT_TRUE(outcome.failure.starts_with("Contraseña incorrecta - No se puede extraer el catálogo de archivos"))
        << outcome.failure;
    EXPECT_EQ(ReadTree(skipped).size(), 1u);
    EXPECT_EQ(ReadAll(skipped + "a.txt"), "the user's a");
    EXPECT_EQ(ReadAll(m.ProjectFolder() + "LastFilesList.lst"), ownCatalogue);
    EXPECT_FALSE(fs::exists(m.ProjectFolder() + "LastFilesList.~ls"));
    EXPECT_TRUE(m.ProjectIsFree());

    // Cancel at the first ask: nothing is restored, the project is let go.
    m.user->passwords.clear();
    outcome = m.Restore(m.chain[1], m.home.dir / "cancelled/");
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultCancelled);
    EXPECT_FALSE(fs::exists(m.home.dir / "cancelled/"));
    EXPECT_TRUE(m.ProjectIsFree());
}

// A chain written before the catalogue took the archive's encryption: the password is asked once
// the catalogue is read; after a wrong one, "Saltar" for every file leaves each out, named, and the
// files that were there stay as they were.
TEST_F(ChainFaultTest, InAChainWithAPlainCatalogueSaltarLeavesEachFileOut) {
    MakeChain(true);
    for (size_t k = 0; k < m.chain.size(); ++k)
        testsupport::StoreExtrasUnencrypted(m.chain[k], "right", m.home.dir / ("extras" + std::to_string(k)));
    using platform::ui::PasswordChoice;
    const std::string skipped = m.home.dir / "skipped/";
    fs::create_directories(skipped);
    std::ofstream(skipped + "a.txt") << "the user's a";
    m.user->passwords = {{PasswordChoice::Ok, "wrong"}};
    for (int i = 0; i < 4; ++i)
        m.user->passwords.push_back({PasswordChoice::Skip, ""});
    const RestoreHome::Outcome outcome = m.Restore(m.chain[1], skipped);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_TRUE(outcome.errors);
    EXPECT_EQ(outcome.counts.failed, 4);
    EXPECT_EQ(ReadAll(skipped + "a.txt"), "the user's a");
    EXPECT_FALSE(fs::exists(skipped + "b.txt"));
    EXPECT_EQ(TemporaryFiles(skipped), std::vector<std::string>());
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
            m.Restore(m.chain[1], into, {}, &view, [&](CZkBkDiskReadThread& worker) { running = &worker; });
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
        m.Restore(m.chain[1], into, {}, &view, [&](CZkBkDiskReadThread& worker) { running = &worker; });
    if (user.joinable())
        user.join();
    EXPECT_TRUE(held);
    EXPECT_FALSE(namedWhileHeld);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    EXPECT_EQ(ReadTree(into), m.trees[1]);
}

}  // namespace
