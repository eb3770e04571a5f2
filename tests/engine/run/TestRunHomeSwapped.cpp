// The program home of the super user lies in a folder another user may write (root started with a
// user's HOME, as `sudo -E` does). While a run works she moves the home away and puts her own
// folder, or a link to a folder only root may write, at its name. The program reaches its folders
// through what it opened at the start: the run fails saying its home was replaced, nothing is
// written in her folder or through her link, and the next start finds the run's true end.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/ProgramTextTable.h"
#include "common/SpanishErrors.h"
#include "engine/program/ProgramCore.h"
#include "engine/run/CZkBackupThread.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "platform/core/HeldFolder.h"
#include "projects/commands/ProjectCommands.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "tests/engine/run/StandInRun.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnsafeProgramHomes.h"
#include "tests/support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

// Her move, as her own process: the home renamed away beside it, her thing put at its name.
using PutAtHome = int (*)(const std::string& home, const std::string& rootsOnly);

// A run of the engine that lets her move the home as it reaches its collect, and tells how it ended.
class SwappedHomeRun : public CZkBackupThread {
public:
    SwappedHomeRun(std::function<void()> swap, std::mutex& mutex, std::optional<testsupport::RunOutcome>& end)
        : m_swap(std::move(swap)), m_mutex(mutex), m_end(end) {}

protected:
    CZkBkSelection Collect(CBkProjectFileList& catalogue, const CZkBkRootSources& sources) override {
        m_swap();
        return CZkBackupThread::Collect(catalogue, sources);
    }
    void Finish() override {
        {
            std::lock_guard lock(m_mutex);
            testsupport::RunOutcome& end = m_end.emplace();
            end.result = GetResultCode();
            end.worstMessage = GetWorstMessage();
        }
        CZkBackupThread::Finish();
    }

private:
    std::function<void()> m_swap;
    std::mutex& m_mutex;
    std::optional<testsupport::RunOutcome>& m_end;
};

class SwappedHomeStarter : public CZkBackupThreadStarter {
public:
    explicit SwappedHomeStarter(std::function<void()> swap) : m_swap(std::move(swap)) {}
    std::optional<testsupport::RunOutcome> End() {
        std::lock_guard lock(m_mutex);
        return m_end;
    }

protected:
    std::unique_ptr<CZkBackupThread> MakeRun() override {
        return std::make_unique<SwappedHomeRun>(m_swap, m_mutex, m_end);
    }

private:
    std::function<void()> m_swap;
    std::mutex m_mutex;
    std::optional<testsupport::RunOutcome> m_end;
};

// What was made in `folder`, each path below it.
std::string WrittenIn(const std::string& folder) {
    std::string made;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        made += " " + fs::relative(entry.path(), folder).string();
    return made;
}

// Her move, once, right after the program looked whether `folder` still stands at its path: at the
// moment between that look and the writes that follow it.
class MoveRightAfterTheLook {
public:
    MoveRightAfterTheLook(const std::string& folder, std::function<int()> swap) {
        platform::HeldFolder::LookedHook = [this, folder, swap = std::move(swap)](const std::string& path) {
            if (path == folder && m_swapped < 0)
                m_swapped = swap();
        };
    }
    ~MoveRightAfterTheLook() { platform::HeldFolder::LookedHook = nullptr; }
    MoveRightAfterTheLook(const MoveRightAfterTheLook&) = delete;
    MoveRightAfterTheLook& operator=(const MoveRightAfterTheLook&) = delete;
    int Swapped() const { return m_swapped; }

private:
    int m_swapped = -1;
};

struct HomeSwap {
    const char* name;
    PutAtHome put;
};

const HomeSwap kHomeSwaps[] = {
    {"HerFolder",
     [](const std::string& home, const std::string&) {
         return ::mkdir(home.c_str(), 0755) != 0 ? -1 : ::chmod(home.c_str(), 0755);
     }},
    {"LinkToRootsFolder",
     [](const std::string& home, const std::string& rootsOnly) { return ::symlink(rootsOnly.c_str(), home.c_str()); }},
};

class RunHomeSwapped : public testing::TestWithParam<HomeSwap> {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "another user's move of root's home needs root";
        ::chmod(dir.Path().c_str(), 0755);
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
        fs::create_directory(rootsOnly);
        ::chmod(rootsOnly.c_str(), 0700);
        dir.WriteFile("data/a.txt", "abc");
    }

    // Her move, in a process of hers: 0 when it was done.
    int Swap() const {
        const std::string home = this->home, moved = this->moved, rootsOnly = this->rootsOnly;
        const PutAtHome put = GetParam().put;
        return testsupport::RunAsUser(testsupport::kNobody, [&] {
            return ::rename(home.c_str(), moved.c_str()) != 0 ? 1 : put(home, rootsOnly) != 0 ? 2 : 0;
        });
    }

    void SaveProject() const {
        CBkProject project(home + "/Projects/Docs");
        project.Actions.bOnErrorEMail = false;
        project.Actions.bOnErrorMsg = false;
        project.bEnableLocked = false;
        project.Target.iTargetType = projects::TargetType::BackupFolder;
        auto root = std::make_unique<CBkRootItem>(&project);
        ASSERT_TRUE(root->SetRootPath(dir / "data/"));
        root->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
        root->GetDefaultFolder().bRecursive = true;
        project.AddRoot(std::move(root));
        ASSERT_TRUE(project.Save()) << project.GetError().Text();
    }

    // The program started on the home with the project Docs and sits idle; then her move. Null
    // when the start or the move failed.
    std::shared_ptr<CBkRunControl> StartIdleThenSwap(engine::ProgramCore& core) const {
        if (!core.OpenHome(home))
            return nullptr;
        core.OpenLogs("/usr/bin/quentobackup", "Linux");
        SaveProject();
        core.StartProjects();
        std::shared_ptr<CBkRunControl> control = core.ProjectManager()->FindByName("Docs");
        return control && Swap() == 0 ? control : nullptr;
    }

    // The program ended: nothing of it is in her folder, nor through her link.
    void EndThenExpectNothingWrittenForHer(engine::ProgramCore& core) const {
        EXPECT_TRUE(core.StopRuns(std::chrono::milliseconds(10000)));
        core.Close();
        if (fs::is_symlink(home)) {
            EXPECT_TRUE(fs::is_empty(rootsOnly)) << WrittenIn(rootsOnly);
        } else {
            EXPECT_TRUE(testsupport::LeftAsShePutIt(home)) << WrittenIn(home);
        }
    }

    // The program started idle on the home with Docs; `act` then works with her move coming right
    // after the program looked at the projects' folder. What `act` told (in Spanish; "hecho" when it
    // succeeded), once the program ended with nothing of it in her folder nor through her link.
    std::string ActAcrossHerMove(const std::function<platform::Status(engine::ProgramCore&, CBkRunControl&)>& act) const {
        engine::ProgramCore core;
        if (!core.OpenHome(home))
            return "no start";
        core.OpenLogs("/usr/bin/quentobackup", "Linux");
        SaveProject();
        core.StartProjects();
        const std::shared_ptr<CBkRunControl> control = core.ProjectManager()->FindByName("Docs");
        if (!control)
            return "no Docs";
        platform::Status done;
        {
            MoveRightAfterTheLook move(home + "/Projects", [this] { return Swap(); });
            done = act(core, *control);
            EXPECT_EQ(move.Swapped(), 0) << "her move";
        }
        EndThenExpectNothingWrittenForHer(core);
        return done ? "hecho" : common::SpanishErrorText(done.GetError());
    }

    // Why a project is not stored or deleted once the projects' folder is not the one held.
    std::string Why() const {
        return "la carpeta del programa " + home + "/Projects ya no es la que el programa abrió al iniciarse";
    }

    testsupport::TempDir dir;
    const std::string shared = dir / "hers";  // her folder, where root's home lies
    const std::string home = shared + "/QuentoBackup";
    const std::string moved = shared + "/moved";
    const std::string rootsOnly = dir / "roots-only";
    const testsupport::EnvGuard homeGuard{"QUENTOBACKUP_HOME", home};
};

TEST_P(RunHomeSwapped, TheRunFailsSayingSoAndNothingIsWrittenThroughItsPath) {
    std::optional<testsupport::RunOutcome> end;
    {
        engine::ProgramCore core;
        ASSERT_TRUE(core.OpenHome(home));
        core.OpenLogs("/usr/bin/quentobackup", "Linux");
        SaveProject();
        int swapped = -1;
        auto starter = std::make_unique<SwappedHomeStarter>([&] { swapped = Swap(); });
        SwappedHomeStarter& runs = *starter;
        core.StartProjects(std::move(starter));
        const std::shared_ptr<CBkRunControl> control = core.ProjectManager()->FindByName("Docs");
        ASSERT_TRUE(control);
        CBkScheduleItem entry;
        entry.Kind = projects::ScheduleKind::ManualStart;
        control->Start(&entry, ExecutionType::Manual);
        ASSERT_TRUE(testsupport::WaitFor([&] { return runs.End().has_value(); }));
        ASSERT_TRUE(testsupport::WaitFor([&] { return !control->IsRunning(); }));
        ASSERT_EQ(swapped, 0) << "her move";
        end = runs.End();
        EXPECT_TRUE(core.StopRuns(std::chrono::milliseconds(10000)));
        core.Close();
    }
    const std::string reason =
        "No se hace la copia: la carpeta del programa " + home + " ya no es la que el programa abrió al iniciarse";
    EXPECT_EQ(end->result, CZkBackupThread::kResultFailed);
    EXPECT_EQ(end->worstMessage.rfind(reason, 0), 0u) << end->worstMessage;
    // nothing in her folder, nor in root's folder her link leads to
    if (fs::is_symlink(home)) {
        EXPECT_TRUE(fs::is_empty(rootsOnly));
    } else {
        EXPECT_TRUE(testsupport::LeftAsShePutIt(home));
    }
    // the run's end where the home went: failed, no longer running, and why in its log
    const std::string state = testsupport::ReadWholeFile(moved + "/Projects/Docs/PrjErrState.dat");
    EXPECT_TRUE(state.ends_with(";1;0")) << state;
    EXPECT_NE(testsupport::ReadWholeFile(moved + "/backup.log").find("#E#PRJ#Docs#" + reason), std::string::npos);

    // The home put back, the next start tells the run's own end, not a program that ended under it.
    fs::remove(home);
    fs::rename(moved, home);
    {
        engine::ProgramCore core;
        ASSERT_TRUE(core.OpenHome(home));
        core.OpenLogs("/usr/bin/quentobackup", "Linux");
        core.StartProjects();
        EXPECT_TRUE(core.ProjectManager()->FindByName("Docs")->GetState() & CBkRunControl::kFailed);
        EXPECT_TRUE(core.StopRuns(std::chrono::milliseconds(10000)));
        core.Close();
    }
    const std::string log = testsupport::ReadWholeFile(home + "/backup.log");
    EXPECT_EQ(log.find(common::GetProgramText(83)), std::string::npos) << log;
    EXPECT_NE(log.find("#E#PRJ#Docs#" + reason), std::string::npos) << log;
}

// The swap while the program runs idle, then the user at the monitor makes a new project and edits
// an old one: neither is stored in her folder or through her link (the projects' folder is held
// from the start, as the runs' states are).
TEST_P(RunHomeSwapped, AProjectStoredAfterTheSwapIsWrittenNeitherInHerFolderNorThroughHerLink) {
    engine::ProgramCore core;
    const std::shared_ptr<CBkRunControl> control = StartIdleThenSwap(core);
    ASSERT_TRUE(control) << "the start, or her move";
    projects::ProjectCommands commands(*core.ProjectManager());
    const std::unique_ptr<CBkProject> made = commands.Create("Nuevo", projects::ProjectStart::Plain);
    EXPECT_FALSE(commands.StoreNew(*made, projects::NameTexts::Spanish)) << "the new project";
    const std::unique_ptr<CBkProject> edited = commands.Copy(*control);
    edited->bEnableLocked = true;
    EXPECT_FALSE(projects::ProjectCommands::Store(*edited)) << "the edited project";
    EndThenExpectNothingWrittenForHer(core);
    EXPECT_TRUE(fs::exists(moved + "/Projects/Docs"));
}

// The swap while the program runs idle, then the user changes the settings and deletes a project:
// the settings go to the home held since the start; the project is not deleted, and the refusal
// says why, as the refusal to store one does.
TEST_P(RunHomeSwapped, AfterTheSwapTheSettingsGoToTheHeldHomeAndAProjectIsNotDeletedSayingWhy) {
    engine::ProgramCore core;
    const std::shared_ptr<CBkRunControl> control = StartIdleThenSwap(core);
    ASSERT_TRUE(control) << "the start, or her move";
    {
        std::lock_guard lock(core.Config()->GetLock());
        core.Config()->nLimitTaskAmount = 5;
        EXPECT_TRUE(core.Config()->Save()) << core.Config()->GetError().Text();
    }
    const std::string why = Why();
    projects::ProjectCommands commands(*core.ProjectManager());
    EXPECT_EQ(commands.Delete(*control), projects::DeleteOutcome::Failed);
    const std::string deleteRefusal = common::SpanishErrorText(core.ProjectManager()->GetError());
    EXPECT_EQ(deleteRefusal.rfind(why, 0), 0u) << deleteRefusal;
    const std::unique_ptr<CBkProject> edited = commands.Copy(*control);
    const platform::Status stored = projects::ProjectCommands::Store(*edited);
    ASSERT_FALSE(stored);
    EXPECT_EQ(common::SpanishErrorText(stored.GetError()).rfind(why, 0), 0u) << stored.GetError().Text();
    EndThenExpectNothingWrittenForHer(core);
    EXPECT_NE(testsupport::ReadWholeFile(moved + "/QuentoBackup.ini").find("nLimitTaskAmount=5"), std::string::npos);
    EXPECT_TRUE(fs::exists(moved + "/Projects/Docs/project.cfg"));
}

// Her move between the program's look at the projects' folder and its writes: a new project is
// made and written only where the folder held went, and taken back there; the save fails saying why.
TEST_P(RunHomeSwapped, ANewProjectStoredAsSheMovesTheHomeGoesNeitherToHerFolderNorThroughHerLink) {
    const std::string told = ActAcrossHerMove([](engine::ProgramCore& core, CBkRunControl&) {
        projects::ProjectCommands commands(*core.ProjectManager());
        const std::unique_ptr<CBkProject> made = commands.Create("Nuevo", projects::ProjectStart::Plain);
        return commands.StoreNew(*made, projects::NameTexts::Spanish);
    });
    EXPECT_EQ(told.rfind(Why(), 0), 0u) << told;
    EXPECT_FALSE(fs::exists(moved + "/Projects/Nuevo")) << "a new project that failed leaves no folder";
}

// The same for an edited project: the old settings stay whole where the home went.
TEST_P(RunHomeSwapped, AnEditedProjectStoredAsSheMovesTheHomeGoesNeitherToHerFolderNorThroughHerLink) {
    std::string before, passwordBefore;
    const std::string told = ActAcrossHerMove([&](engine::ProgramCore& core, CBkRunControl& control) {
        before = testsupport::ReadWholeFile(home + "/Projects/Docs/project.cfg");
        passwordBefore = testsupport::ReadWholeFile(home + "/Projects/Docs/Pwd.dat");
        const std::unique_ptr<CBkProject> edited = projects::ProjectCommands(*core.ProjectManager()).Copy(control);
        edited->bEnableLocked = true;
        edited->SetPassword("secreta");
        return projects::ProjectCommands::Store(*edited);
    });
    EXPECT_EQ(told.rfind(Why(), 0), 0u) << told;
    EXPECT_EQ(testsupport::ReadWholeFile(moved + "/Projects/Docs/project.cfg"), before);
    EXPECT_EQ(testsupport::ReadWholeFile(moved + "/Projects/Docs/Pwd.dat"), passwordBefore);
}

// The same for a deletion: the project stays whole where the home went, nothing set aside.
TEST_P(RunHomeSwapped, AProjectDeletedAsSheMovesTheHomeStaysWholeAndTheDeletionSaysWhy) {
    const std::string told = ActAcrossHerMove([](engine::ProgramCore& core, CBkRunControl& control) {
        CBkProjectManager& manager = *core.ProjectManager();
        return manager.DeleteProject(control.GetProject()) ? platform::Status() : platform::Status(manager.GetError());
    });
    EXPECT_EQ(told.rfind(Why(), 0), 0u) << told;
    EXPECT_TRUE(fs::exists(moved + "/Projects/Docs/project.cfg"));
    EXPECT_EQ(WrittenIn(moved + "/Projects").find(".deleted"), std::string::npos) << WrittenIn(moved + "/Projects");
}

INSTANTIATE_TEST_SUITE_P(Swaps, RunHomeSwapped, testing::ValuesIn(kHomeSwaps),
                         [](const testing::TestParamInfo<HomeSwap>& swap) { return std::string(swap.param.name); });

}  // namespace
