// backupbench restore: one restore through the real restore worker, without windows, in a program
// home brought up as the program brings it up. Its questions are answered from the command line:
// the password given (a wrong one ends the restore), the root folders moved below --to, the local
// copies of older archives taken where there are any, existing files overwritten as --overwrite
// says, and every other question with its default answer (a file that cannot be extracted is
// passed over and named). Prints the result code, the files restored, failed and left as they
// were, the bytes written and the seconds, one "name: value" a line; each file not brought back
// goes to stderr. Exit status 0 only when every file came back, 1 otherwise, 2 for a command line
// it cannot take, 5 when it cannot have the home (as backupbench run). The password is never printed.

#include "bench/backup/RestoreCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/Arguments.h"
#include "bench/support/Usage.h"
#include "engine/program/ProgramCore.h"
#include "engine/program/ProgramHomeLock.h"
#include "engine/restore/CZkBkDiskReadThread.h"
#include "engine/restore/RestoreRequestBuilder.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "platform/core/Places.h"
#include "platform/ui/Prompter.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

const char* const kUsage =
    "usage: backupbench restore --home DIR --archive PATH [--to FOLDER]\n"
    "                           [--password P | --password-file FILE] [--only-modified]\n"
    "                           [--overwrite all|none|newer] [--threads N]\n"
    "       backupbench --help\n";

[[noreturn]] void Usage(const std::string& problem = {}) { bench::ExitWithUsage("backupbench", kUsage, problem); }

enum class Overwrite { All, None, Newer };

struct RestoreOptions {
    std::string home;
    std::string archive;
    std::string to;
    std::string password;
    bool onlyModified = false;
    Overwrite overwrite = Overwrite::All;
    unsigned threads = 0;
};

using bench::AbsolutePath;

RestoreOptions Parse(int argc, char** argv) {
    RestoreOptions options;
    bench::OptionWalker walker(argc, argv, 2, "backupbench", kUsage);
    while (walker.Next()) {
        if (walker.Is("--home")) {
            options.home = walker.Value();
        } else if (walker.Is("--archive")) {
            options.archive = walker.Value();
        } else if (walker.Is("--to")) {
            options.to = walker.Value();
        } else if (walker.IsPassword()) {
            options.password = walker.Password();
        } else if (walker.Is("--only-modified")) {
            options.onlyModified = true;
        } else if (walker.Is("--overwrite")) {
            const std::string how = walker.Value();
            if (how == "all")
                options.overwrite = Overwrite::All;
            else if (how == "none")
                options.overwrite = Overwrite::None;
            else if (how == "newer")
                options.overwrite = Overwrite::Newer;
            else
                Usage("--overwrite takes all, none or newer, not \"" + how + "\"");
        } else if (walker.Is("--threads")) {
            const std::string count = walker.Value();
            char* end = nullptr;
            const unsigned long threads = std::strtoul(count.c_str(), &end, 10);
            if (count.empty() || *end || threads > 1024)
                Usage("--threads takes a number of threads, not \"" + count + "\"");
            options.threads = static_cast<unsigned>(threads);
        } else {
            walker.Unknown();
        }
    }
    if (options.home.empty())
        Usage("--home is missing");
    if (options.archive.empty())
        Usage("--archive is missing");
    options.home = AbsolutePath(options.home);
    options.archive = AbsolutePath(options.archive);
    if (!std::filesystem::is_regular_file(options.archive))
        Usage("the archive " + options.archive + " is not a file");
    if (!options.to.empty())
        options.to = AbsolutePath(options.to);
    return options;
}

// The answers of the command line.
class CommandLineUser : public platform::ui::Prompter {
public:
    explicit CommandLineUser(const RestoreOptions& options) : m_options(options) {}

    platform::ui::Answer Ask(const platform::ui::Prompt& prompt) override {
        std::fprintf(stderr, "question: %s [%s]\n", prompt.text.c_str(), prompt.caption.c_str());
        return prompt.defaultAnswer;
    }
    // The password given goes with the request: a question means it is missing or does not fit.
    platform::ui::PasswordReply AskPassword(const platform::ui::PasswordQuestion& question) override {
        std::fputs(question.retry ? "backupbench: the password does not fit\n"
                                  : "backupbench: the archives need a password\n",
                   stderr);
        return {};
    }
    // The roots as the restore placed them (below --to, when given).
    bool AskFolders(const std::string&, std::vector<platform::ui::FolderRow>&) override { return true; }
    bool AskTicks(const std::string&, std::vector<platform::ui::TickRow>& rows) override {
        for (platform::ui::TickRow& row : rows)
            row.ticked = row.tickable;
        return true;
    }
    platform::ui::OverwriteReply AskOverwrite(const platform::ui::OverwriteQuestion& question) override {
        switch (m_options.overwrite) {
        case Overwrite::All: return {platform::ui::OverwriteChoice::Yes, true};
        case Overwrite::None: return {platform::ui::OverwriteChoice::No, true};
        case Overwrite::Newer: break;
        }
        return {question.newTime > question.existingTime ? platform::ui::OverwriteChoice::Yes
                                                         : platform::ui::OverwriteChoice::No,
                false};
    }

private:
    const RestoreOptions& m_options;
};

class PrintingView : public CZkBkDiskReadView {
public:
    void FileFailed(const std::string& path, const std::string& reason) override {
        std::fprintf(stderr, "not restored: %s: %s\n", path.c_str(), reason.c_str());
    }
};

}  // namespace

int RunRestoreCommand(int argc, char** argv) {
    const RestoreOptions options = Parse(argc, argv);
    setenv("QUENTOBACKUP_HOME", options.home.c_str(), 1);
    platform::ui::InstallPrompter(std::make_shared<CommandLineUser>(options));

    engine::ProgramHomeLock homeLock(platform::ProgramHome());
    engine::ProgramCore core;
    if (!engine::TakeAndOpenHome(homeLock, core, platform::ProgramHome()))
        return engine::kExitHomeRefused;
    core.OpenLogs(AbsolutePath(argv[0]), "backupbench");
    core.StartProjects(std::make_unique<CZkBackupThreadStarter>());

    PrintingView view;
    int result = CZkBkDiskReadThread::kResultUnexpected;
    bool errors = true;
    engine::RestoreCounts counts;
    const auto start = std::chrono::steady_clock::now();
    {
        engine::RestoreRequest request = engine::RestoreRequestBuilder::ForArchiveFile(options.archive).Request();
        request.destination = options.to;
        request.options.bOnlyModified = options.onlyModified;
        request.options.bAskOnHddSave = options.overwrite != Overwrite::All;
        if (!options.password.empty())
            request.password = engine::ArchivePassword::Given(options.password);
        request.extractThreads = options.threads;
        platform::FinalThread<CZkBkDiskReadThread> worker(core.ProjectManager(), core.ArchiveIndex(), std::move(request),
                                                          &view);
        if (worker.Create()) {
            worker.Resume();
            worker.Wait();
            result = worker.GetResult();
            errors = worker.HasErrors();
            counts = worker.GetCounts();
            if (!worker.GetFailureMessage().empty())
                std::fprintf(stderr, "backupbench: %s\n", worker.GetFailureMessage().c_str());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    core.StopRuns(std::chrono::milliseconds(CBkRunControl::kStopTimeout));
    core.Close();

    std::printf("result: %d\nfiles restored: %lld\nfiles failed: %lld\nfiles unchanged: %lld\nbytes: %llu\nseconds: %.3f\n",
                result, static_cast<long long>(counts.restored), static_cast<long long>(counts.failed),
                static_cast<long long>(counts.unchanged), static_cast<unsigned long long>(counts.bytes), seconds);
    return result == CZkBkDiskReadThread::kResultOk && !errors ? 0 : 1;
}
