#pragma once
// The engine's run object with stand-in stages: the real sequence, cancel tests, failure protocol,
// clean-up and finish, around a collect stage that only leaves temporary archive files behind and
// passes cancel tests until it is told to finish (or does what a test script says).

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/run/CZkBackupThread.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "platform/core/Sync.h"
#include "projects/project/CBkProject.h"
#include "tests/engine/run/RunHome.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

// What a stand-in run tells the test when it finishes.
struct RunOutcome {
    int32_t result = 1;
    int errors = 0;
    int warnings = 0;
    int worstLevel = 0;
    std::string worstMessage;
    bool unattendedPrompter = false;
};

class StandInRun;

class StandInRunStarter : public CZkBackupThreadStarter {
public:
    explicit StandInRunStarter(std::string tempFolder) : tempFolder(std::move(tempFolder)) {}

    // Runs of these projects stop working and finish normally at their next pass.
    void Finish(const std::string& project) {
        std::lock_guard lock(mutex);
        finishing[project] = true;
    }
    bool IsFinishing(const std::string& project) {
        std::lock_guard lock(mutex);
        return finishing[project];
    }
    int Passes(const std::string& project) {
        std::lock_guard lock(mutex);
        return passes[project];
    }
    std::optional<RunOutcome> Outcome(const std::string& project) {
        std::lock_guard lock(mutex);
        const auto it = outcomes.find(project);
        return it == outcomes.end() ? std::nullopt : std::optional<RunOutcome>(it->second);
    }
    void Forget(const std::string& project) {
        std::lock_guard lock(mutex);
        outcomes.erase(project);
        passes.erase(project);
        finishing.erase(project);
    }

    const std::string tempFolder;
    // The collect stage of every run; empty: work until finished or stopped.
    std::function<void(StandInRun&)> collect;
    std::mutex mutex;
    std::map<std::string, bool> finishing;
    std::map<std::string, int> passes;
    std::map<std::string, RunOutcome> outcomes;

protected:
    std::unique_ptr<CZkBackupThread> MakeRun() override;
};

class StandInRun : public CZkBackupThread {
public:
    explicit StandInRun(StandInRunStarter& starter) : m_starter(starter) {}

    // The temporary files a run leaves while it writes: the archive under its temporary name with a
    // split volume that waits for its disc.
    std::string TemporaryArchive() const { return m_starter.tempFolder + "/" + GetProject().GetName() + "_t$$$.zip"; }

    void WorkUntilFinished() {
        const std::string name = GetProject().GetName();
        WriteAt(TemporaryArchive(), "PK");
        WriteAt(ChangeExt(TemporaryArchive(), ".z01"), "PK");
        m_targetWriter->PlaceArchive(1);
        while (!m_starter.IsFinishing(name)) {
            ThrowIfUserBreak();
            {
                std::lock_guard lock(m_starter.mutex);
                ++m_starter.passes[name];
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A finished archive is no longer the run's to remove.
        m_targetWriter.reset();
    }
    [[noreturn]] void FailWith(const std::string& message) { Fail(message); }
    // Where the collect was told to read a root from: its path inside a snapshot, or "" when it
    // reads it live.
    std::string MappedPath(int rootIndex) const {
        const CZkBkRootSource& source = m_sources.at(static_cast<size_t>(rootIndex));
        return source.snapshot ? source.base : std::string();
    }
    void SetResult(int32_t result) { m_resultCode = result; }

protected:
    // The stand-in run writes nowhere but its temporary folder: every project gets that folder as
    // its root when it has none, and the target and archive stages are left out.
    void Initialise() override {
        if (m_request.project->GetRootCount() == 0) {
            auto root = std::make_unique<CBkRootItem>(m_request.project.get());
            (void)root->SetRootPath(m_starter.tempFolder + "/");
            m_request.project->AddRoot(std::move(root));
        }
        CZkBackupThread::Initialise();
    }
    // The archive is burned from the temporary folder, nine volumes to a disc.
    CZkBkTargetPlan NameArchives(CZkBkRunTarget&) override {
        CZkBkTargetPlan plan;
        plan.kind = engine::TargetKind::BurnedDisc;
        plan.names.temporaryName = TemporaryArchive();
        plan.names.finalName = m_starter.tempFolder + "/final/" + GetProject().GetName() + ".zip";
        return plan;
    }
    engine::VolumeSizing SizeVolumes(engine::TargetKind, CZkBkRunTarget&) override {
        engine::VolumeSizing sizing;
        sizing.firstDiskVolumes = 9;
        return sizing;
    }
    // No archive is opened, so none is written or placed here: the writing and placing stages have
    // tests of their own (WritingRun.h).
    std::unique_ptr<CZkBkOpenedArchive> OpenArchive(const CZkBkSelection&, const CZkBkArchiveKey&) override {
        return nullptr;
    }
    CZkBkSelection Collect(CBkProjectFileList&, const CZkBkRootSources& sources) override {
        m_sources = sources;
        if (m_starter.collect)
            m_starter.collect(*this);
        else
            WorkUntilFinished();
        return {};
    }
    void Finish() override {
        RunOutcome outcome;
        outcome.result = GetResultCode();
        outcome.errors = GetErrorCount();
        outcome.warnings = GetWarningCount();
        outcome.worstLevel = GetWorstLevel();
        outcome.worstMessage = GetWorstMessage();
        outcome.unattendedPrompter = GetMainWindow() != platform::ui::CurrentPrompter();
        {
            std::lock_guard lock(m_starter.mutex);
            m_starter.outcomes[GetProject().GetName()] = outcome;
        }
        CZkBackupThread::Finish();
    }

private:
    static void WriteAt(const std::string& path, const std::string& content) { std::ofstream(path) << content; }
    static std::string ChangeExt(const std::string& path, const std::string& ext) {
        return path.substr(0, path.rfind('.')) + ext;
    }

    StandInRunStarter& m_starter;
    CZkBkRootSources m_sources;
};

inline std::unique_ptr<CZkBackupThread> StandInRunStarter::MakeRun() { return std::make_unique<StandInRun>(*this); }

// A program home whose runs are stand-in runs, for the tests of one program; the stand-in runs
// keep their files in its "temp" folder.
class StandInRunTest : public ::testing::Test, public RunHome {
protected:
    StandInRunTest() {
        platform::MakeFolders(dir / "temp/final").Ok();
        OpenManager(starter);
    }
    ~StandInRunTest() override { CloseManager(); }
    // Runs still working finish, then the manager goes.
    void TearDown() override {
        if (!manager)
            return;
        for (const std::string& name : manager->GetProjectNames())
            starter.Finish(name);
        CloseManager();
    }

    RunOutcome WaitForEnd(platform::ThreadHandle run, const std::string& name) {
        EXPECT_EQ(run.Wait(60000), platform::WaitResult::Signalled) << name;
        return starter.Outcome(name).value_or(RunOutcome{});
    }
    // Started as the task monitor starts it, and waited for.
    RunOutcome RunToEnd(CBkRunControl& control) {
        const std::string name = control.GetProject()->GetName();
        starter.Forget(name);
        return WaitForEnd(Start(control), name);
    }
    // The run of the project passed its collect stage's checkpoint at least so often.
    bool Working(const std::string& name, int passes = 1) {
        return WaitFor([&] { return starter.Passes(name) >= passes; });
    }

    StandInRunStarter starter{dir / "temp"};
};

}  // namespace testsupport
