// backupbench: one backup run through the real engine, unattended, in a program home of its own:
// the home brought up as the program brings it up (configuration, logs, archive index, the sweep of
// stale temporary files, the project manager with the engine's starter and its run-control thread),
// the project made or brought up to date, one run started as a command-line run and waited for.
// For the backup benchmark and the tests that kill a run part-way.
//
//   backupbench run --home DIR --root PATH [--root PATH...] [--type full|incremental|differential]
//                   [--password P | --password-file FILE] [--aes] [--target FOLDER] [--project NAME]
//                   [--unthrottled | --priority normal|low|lowest|idle]
//   backupbench restore --home DIR --archive PATH [--to FOLDER] ...   (RestoreCommand.cpp)
//
// The program's runs are held part of every 200 ms by the run-control thread (at most 75 % of the
// time goes to them, by the program's priority setting); --unthrottled stops that thread before
// the run and lets the run go at once, to measure what the engine itself costs; --priority sets the
// program's priority in the home before the run (a new home has "lowest"), to measure what the hold
// costs beyond the share it takes.
// The project is "Bench" (or NAME) in DIR/Projects; its roots take every file below them but hidden ones
// (names that begin with "."), which a new project leaves out as the program's default. Without --target
// the archives go to the program's backup folder. Prints the result code, the files and bytes the
// run stored and its seconds, one "name: value" a line. Exit status 0 when the run succeeded, 1 when
// it did not, 2 for a command line it cannot take, 5 (as the program's start) when it cannot have the
// home: another program holds it, or a private folder there is a link or another user's, each told
// in Spanish as the program tells it. The password is never printed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/backup/RestoreCommand.h"
#include "bench/support/Arguments.h"
#include "bench/support/Usage.h"
#include "common/SpanishErrors.h"
#include "engine/program/ProgramCore.h"
#include "engine/program/ProgramHomeLock.h"
#include "engine/run/CZkBackupThread.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "platform/core/Places.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/commands/ProjectCommands.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkScheduleItem.h"
#include "projects/project/ProjectNames.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

constexpr const char* kDefaultProjectName = "Bench";

const char* const kUsage =
    "usage: backupbench run --home DIR --root PATH [--root PATH...]\n"
    "                       [--type full|incremental|differential]\n"
    "                       [--password P | --password-file FILE] [--aes] [--target FOLDER]\n"
    "                       [--project NAME] [--unthrottled | --priority normal|low|lowest|idle]\n"
    "       backupbench restore --home DIR --archive PATH [--to FOLDER]\n"
    "                           [--password P | --password-file FILE] [--only-modified]\n"
    "                           [--overwrite all|none|newer] [--threads N]\n"
    "       backupbench --help\n";

[[noreturn]] void Usage(const std::string& problem = {}) {
    bench::ExitWithUsage("backupbench", kUsage, problem);
}

struct Options {
    std::string home;
    std::vector<std::string> roots;
    bool full = false;
    projects::BackupType type = projects::BackupType::Incremental;
    std::string password;
    bool aes = false;
    std::string target;
    std::string project = kDefaultProjectName;
    bool unthrottled = false;
    std::optional<projects::ProgramPriority> priority;
};

using bench::AbsolutePath;

Options Parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
    }
    if (argc < 2)
        Usage();
    if (std::string(argv[1]) == "restore")
        std::exit(RunRestoreCommand(argc, argv));
    if (std::string(argv[1]) != "run")
        Usage("unknown command \"" + std::string(argv[1]) + "\"");
    Options options;
    bench::OptionWalker walker(argc, argv, 2, "backupbench", kUsage);
    while (walker.Next()) {
        if (walker.Is("--home")) {
            options.home = walker.Value();
        } else if (walker.Is("--root")) {
            options.roots.push_back(walker.Value());
        } else if (walker.Is("--type")) {
            const std::string type = walker.Value();
            if (type == "full")
                options.full = true;
            else if (type == "incremental")
                options.type = projects::BackupType::Incremental;
            else if (type == "differential")
                options.type = projects::BackupType::Differential;
            else
                Usage("--type takes full, incremental or differential, not \"" + type + "\"");
        } else if (walker.IsPassword()) {
            options.password = walker.Password();
            if (options.password.empty())
                Usage("the password is empty");
        } else if (walker.Is("--aes")) {
            options.aes = true;
        } else if (walker.Is("--unthrottled")) {
            options.unthrottled = true;
        } else if (walker.Is("--priority")) {
            const std::string priority = walker.Value();
            if (priority == "normal")
                options.priority = projects::ProgramPriority::Normal;
            else if (priority == "low")
                options.priority = projects::ProgramPriority::Low;
            else if (priority == "lowest")
                options.priority = projects::ProgramPriority::Lowest;
            else if (priority == "idle")
                options.priority = projects::ProgramPriority::Idle;
            else
                Usage("--priority takes normal, low, lowest or idle, not \"" + priority + "\"");
        } else if (walker.Is("--target")) {
            options.target = walker.Value();
        } else if (walker.Is("--project")) {
            options.project = walker.Value();
            if (!projects::CheckTypedProjectName(options.project))
                Usage("--project takes a project's name, not \"" + options.project + "\"");
        } else {
            walker.Unknown();
        }
    }
    if (options.home.empty())
        Usage("--home is missing");
    if (options.roots.empty())
        Usage("give at least one --root");
    if (options.aes && options.password.empty())
        Usage("--aes needs a password");
    if (options.unthrottled && options.priority)
        Usage("--unthrottled runs without a priority's hold: give one of the two");
    for (std::string& root : options.roots) {
        root = AbsolutePath(root);
        if (!std::filesystem::is_directory(root))
            Usage("the root " + root + " is not a folder");
    }
    options.home = AbsolutePath(options.home);
    if (!options.target.empty())
        options.target = AbsolutePath(options.target) + "/";
    return options;
}

// What the run left when it finished; the run's thread writes it, main reads it after the thread ended.
struct Outcome {
    std::mutex mutex;
    bool finished = false;
    int32_t result = CZkBackupThread::kResultUnexpected;
    uint64_t files = 0;
    uint64_t bytes = 0;
    std::string archive;
};

// The engine's run, looked at as it finishes.
class BenchRun : public CZkBackupThread {
public:
    explicit BenchRun(Outcome& outcome) : m_outcome(outcome) {}

protected:
    void Finish() override {
        {
            std::lock_guard lock(m_outcome.mutex);
            m_outcome.finished = true;
            m_outcome.result = GetResultCode();
            m_outcome.files = GetStoredFileCount();
            m_outcome.bytes = GetStoredBytes();
            m_outcome.archive = GetPlacedArchive();
        }
        CZkBackupThread::Finish();
    }

private:
    Outcome& m_outcome;
};

class BenchStarter : public CZkBackupThreadStarter {
public:
    explicit BenchStarter(Outcome& outcome) : m_outcome(outcome) {}

protected:
    std::unique_ptr<CZkBackupThread> MakeRun() override { return std::make_unique<BenchRun>(m_outcome); }

private:
    Outcome& m_outcome;
};

// The project's roots made the given ones; a root kept keeps its id, so that the catalogue's
// entries of it still count for an incremental run. True when a root was added or removed.
bool SetRoots(CBkProject& project, const std::vector<std::string>& roots) {
    std::vector<CBkRootItem*> unwanted;
    for (int r = 0; r < project.GetRootCount(); ++r) {
        CBkRootItem* root = project.GetRoot(r);
        bool wanted = false;
        for (const std::string& path : roots)
            wanted = wanted || root->GetRootPath() == path + "/";
        if (!wanted)
            unwanted.push_back(root);
    }
    for (CBkRootItem* root : unwanted)
        project.RemoveRoot(root);
    bool changed = !unwanted.empty();
    for (const std::string& path : roots) {
        bool known = false;
        for (int r = 0; r < project.GetRootCount(); ++r)
            known = known || project.GetRoot(r)->GetRootPath() == path + "/";
        if (known)
            continue;
        auto root = std::make_unique<CBkRootItem>(&project);
        if (const platform::Status set = root->SetRootPath(path + "/"); !set) {
            std::fprintf(stderr, "backupbench: %s: %s\n", path.c_str(), set.GetError().Text().c_str());
            std::exit(2);
        }
        root->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
        root->GetDefaultFolder().bRecursive = true;
        project.AddRoot(std::move(root));
        changed = true;
    }
    return changed;
}

// The bench project made or brought up to the options, with its run control. A project there
// already keeps its folder, and with it its catalogue; it is saved only when the options changed it,
// as the program runs a project without saving it first. A new one is made, stored and listed by
// the project commands, as the program's new projects are.
std::shared_ptr<CBkRunControl> PrepareProject(CBkProjectManager& manager, const Options& options) {
    const projects::ProjectCommands commands(manager);
    std::shared_ptr<CBkRunControl> control = manager.FindByName(options.project);
    std::unique_ptr<CBkProject> made;
    if (!control) {
        made = commands.Create(options.project, projects::ProjectStart::Plain);
        // A new project: nobody reads its mail, and it reads its roots live.
        made->Actions.bOnErrorEMail = false;
        made->Actions.bOnWarningEMail = false;
        made->Actions.bOnCompleteEMail = false;
        made->bEnableLocked = false;
    }
    CBkProject& project = made ? *made : *control->GetProject();
    // A damaged project is refused as its runs refuse it, and its file keeps its bytes.
    if (const platform::Status read = projects::ProjectCommands::CheckReadWhole(project); !read) {
        std::fprintf(stderr, "backupbench: No se pueden leer los ajustes del proyecto: %s\n",
                     common::SpanishErrorText(read.GetError()).c_str());
        std::exit(1);
    }
    bool changed = made != nullptr;
    changed = SetRoots(project, options.roots) || changed;
    const projects::TargetType target =
        options.target.empty() ? projects::TargetType::BackupFolder : projects::TargetType::OtherFolder;
    const platform::Result<platform::zip::ZipPassword> stored = project.ReadPassword();
    changed = changed || project.PrjType != options.type || project.Target.iTargetType != target ||
              (!options.target.empty() && project.Target.sFolder != options.target) ||
              project.bStrongEncryption != options.aes || !stored || stored->View() != options.password;
    if (!changed)
        return control;
    project.PrjType = options.type;
    project.Target.iTargetType = target;
    if (!options.target.empty())
        project.Target.sFolder = options.target;
    project.bStrongEncryption = options.aes;
    if (!project.SetPassword(options.password)) {
        std::fputs("backupbench: the password cannot be stored: no scramble key\n", stderr);
        std::exit(1);
    }
    if (const platform::Status saved = projects::ProjectCommands::Store(project); !saved) {
        std::fprintf(stderr, "backupbench: %s\n", saved.GetError().Text().c_str());
        std::exit(1);
    }
    return made ? commands.Register(std::move(made)) : control;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    // Every part of the program finds its home through this.
    setenv("QUENTOBACKUP_HOME", options.home.c_str(), 1);

    Outcome outcome;
    // As the program starts: never on a home another program holds, or one it must not use. The
    // lock outlives the core.
    engine::ProgramHomeLock homeLock(platform::ProgramHome());
    engine::ProgramCore core;
    if (!engine::TakeAndOpenHome(homeLock, core, platform::ProgramHome()))
        return engine::kExitHomeRefused;
    if (options.priority) {
        // Read by the project manager as it starts, as the program reads a saved setting.
        CZkBkConfig& config = *core.Config();
        std::lock_guard lock(config.GetLock());
        config.iProgramPriority = *options.priority;
    }
    core.OpenLogs(AbsolutePath(argv[0]), "backupbench");
    core.StartProjects(std::make_unique<BenchStarter>(outcome));
    CBkProjectManager& manager = *core.ProjectManager();
    const std::shared_ptr<CBkRunControl> control = PrepareProject(manager, options);

    CBkScheduleItem entry;
    entry.Kind = projects::ScheduleKind::ManualStart;
    entry.WaitKind = projects::ScheduleWait::None;
    entry.BackupType = options.full ? projects::ScheduleBackup::Full : projects::ScheduleBackup::ProjectType;
    if (options.unthrottled)
        manager.StopRunControlThread();
    const auto start = std::chrono::steady_clock::now();
    control->Start(&entry, ExecutionType::CommandLine);
    platform::ThreadHandle run = control->GetRunHandle();
    if (run.IsValid()) {
        if (options.unthrottled)
            run.Resume();  // the first resume, which the run-control thread would give
        run.Wait();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    core.StopRuns(std::chrono::milliseconds(CBkRunControl::kStopTimeout));
    core.Close();

    std::lock_guard lock(outcome.mutex);
    if (!outcome.finished) {
        std::fputs("backupbench: the run did not start (see backup.log)\n", stderr);
        return 1;
    }
    std::printf("result: %d\nfiles: %llu\nbytes: %llu\nseconds: %.3f\n", outcome.result,
                static_cast<unsigned long long>(outcome.files), static_cast<unsigned long long>(outcome.bytes), seconds);
    if (!outcome.archive.empty())
        std::printf("archive: %s\n", outcome.archive.c_str());
    return outcome.result == CZkBackupThread::kResultOk ? 0 : 1;
}
