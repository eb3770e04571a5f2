#pragma once
// A program home in which the real engine makes a project's chain of archives (full, incremental,
// differential runs over a tree of files) and the restore worker brings them back, answered by a
// scripted user. Each run's tree is kept (bytes and modification times) to compare a restore with.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/ScrambleKey.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Time.h"
#include "platform/ui/Prompter.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/project/CBkFolderItem.h"
#include "engine/restore/CZkBkDiskReadThread.h"
#include "tests/engine/run/RunHome.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/RunProgram.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

namespace fs = std::filesystem;

// The user at the computer, as a script: message boxes are answered by the first rule whose text
// the prompt's text contains (each rule once, unless it repeats), else with the prompt's default;
// the other questions by the fields below. Every question asked is recorded.
class ScriptedUser : public platform::ui::Prompter {
public:
    using Answer = platform::ui::Answer;

    platform::ui::Answer Ask(const platform::ui::Prompt& prompt) override {
        std::function<void(const std::string&)> hook;
        Answer answer = prompt.defaultAnswer;
        {
            std::lock_guard lock(m_mutex);
            m_asked.push_back(prompt.text);
            hook = onQuestion;
            for (auto rule = m_rules.begin(); rule != m_rules.end(); ++rule) {
                if (prompt.text.find(rule->text) != std::string::npos) {
                    answer = rule->answer;
                    if (!rule->repeat)
                        m_rules.erase(rule);
                    break;
                }
            }
        }
        if (hook)
            hook(prompt.text);
        return answer;
    }
    platform::ui::PasswordReply AskPassword(const platform::ui::PasswordQuestion& question) override {
        Record(question.retry ? "password again" : "password");
        std::lock_guard lock(m_mutex);
        if (passwords.empty())
            return {};
        const platform::ui::PasswordReply reply = passwords.front();
        passwords.pop_front();
        return reply;
    }
    bool AskFolders(const std::string&, std::vector<platform::ui::FolderRow>& rows) override {
        Record("folders");
        if (folders)
            folders(rows);
        return foldersOk;
    }
    bool AskTicks(const std::string&, std::vector<platform::ui::TickRow>& rows) override {
        Record("ticks");
        for (platform::ui::TickRow& row : rows)
            row.ticked = row.tickable && tickLocalCopies;
        return true;
    }
    platform::ui::OverwriteReply AskOverwrite(const platform::ui::OverwriteQuestion& question) override {
        Record("overwrite " + question.path);
        return overwrite;
    }
    std::string AskOpenFile(const platform::ui::OpenFileQuestion&) override {
        Record("open file");
        std::lock_guard lock(m_mutex);
        if (openFiles.empty())
            return {};
        const std::string file = openFiles.front();
        openFiles.pop_front();
        return file;
    }

    // A message box whose text contains `text` gets `answer` (once, or every time).
    void Reply(const std::string& text, Answer answer, bool repeat = false) {
        std::lock_guard lock(m_mutex);
        m_rules.push_back({text, answer, repeat});
    }
    std::vector<std::string> TakeAsked() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_asked, {});
    }

    std::deque<platform::ui::PasswordReply> passwords;
    std::function<void(std::vector<platform::ui::FolderRow>&)> folders;
    bool foldersOk = true;
    bool tickLocalCopies = true;
    platform::ui::OverwriteReply overwrite{platform::ui::OverwriteChoice::Yes, true};
    std::deque<std::string> openFiles;
    // Called with each question's text, after it was recorded (a test stops the restore there).
    std::function<void(const std::string&)> onQuestion;

private:
    struct Rule {
        std::string text;
        Answer answer;
        bool repeat;
    };
    void Record(const std::string& what) {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(m_mutex);
            m_asked.push_back(what);
            hook = onQuestion;
        }
        if (hook)
            hook(what);
    }

    std::mutex m_mutex;
    std::vector<Rule> m_rules;
    std::vector<std::string> m_asked;
};

// What a restore showed: its statuses, the overall bar beside the status shown, and the files it
// could not bring back.
class RecordingView : public CZkBkDiskReadView {
public:
    void SetStatus(const std::string& text) override {
        std::lock_guard lock(mutex);
        statuses.push_back(text);
        if (onStatus)
            onStatus(text);
    }
    void SetOverall(int perMille) override {
        std::lock_guard lock(mutex);
        overall.emplace_back(statuses.empty() ? std::string() : statuses.back(), perMille);
    }
    void FileFailed(const std::string& path, const std::string& reason) override {
        std::lock_guard lock(mutex);
        failed.push_back(path + ": " + reason);
    }
    void Finished(bool errors, int endValue) override {
        std::lock_guard lock(mutex);
        finished = true;
        finishedWithErrors = errors;
        finishedEnd = endValue;
    }

    std::mutex mutex;
    std::vector<std::string> statuses;
    std::vector<std::pair<std::string, int>> overall;  // the status shown, the bar's position
    std::vector<std::string> failed;
    bool finished = false;
    bool finishedWithErrors = false;
    int finishedEnd = 0;
    std::function<void(const std::string&)> onStatus;  // on the worker's thread
};

// One file of a tree: its bytes, modification time (seconds) and permission bits.
struct TreeFile {
    std::string content;
    int64_t mtime = 0;
    uint32_t mode = 0;
    bool operator==(const TreeFile&) const = default;
};
using Tree = std::map<std::string, TreeFile>;

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline TreeFile ReadTreeFile(const std::string& path) {
    const platform::Result<platform::PathInfo> info = platform::QueryPath(path);
    return {ReadAll(path), info ? info->mtimeSeconds : -1, info ? static_cast<uint32_t>(info->mode & 07777) : 0};
}

// Every regular file below `folder`, by its path relative to it.
inline Tree ReadTree(const std::string& folder) {
    Tree tree;
    if (!fs::is_directory(folder))
        return tree;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file())
            tree[fs::relative(item.path(), folder).string()] = ReadTreeFile(item.path());
    }
    return tree;
}

// Any temporary file (a half-written one) left below the folder.
inline std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> found;
    if (!fs::is_directory(folder))
        return found;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.path().filename().string().find(".qbtmp-") != std::string::npos)
            found.push_back(item.path().string());
    }
    return found;
}

inline bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Rewrites an archive the engine wrote with a password as archives were written before their
// settings and catalogue took the archive's encryption: those two entries stored again without one
// (through `work`, a folder of the test's own).
inline void StoreExtrasUnencrypted(const std::string& archive, const std::string& password, const std::string& work) {
    fs::create_directories(work);
    std::string output;
    ASSERT_EQ(RunProgram({"7z", "x", "-y", "-p" + password, "-o" + work, archive, "project.cfg", "LastFilesList.lst"},
                         &output),
              0)
        << output;
    // Info-ZIP's zip copies the other entries as they are, encrypted.
    ASSERT_EQ(RunProgram({"zip", "-q", "-d", archive, "project.cfg", "LastFilesList.lst"}, &output, &output), 0) << output;
    ASSERT_EQ(RunProgram({"zip", "-q", archive, "project.cfg", "LastFilesList.lst"}, &output, &output, work), 0) << output;
    ASSERT_EQ(RunProgram({"unzip", "-p", archive, "LastFilesList.lst"}, &output, &output), 0) << "still encrypted";
}

// The program home with the project "Docs" backing up the folder tree/ into its target.
class RestoreHome {
public:
    RestoreHome() {
        EXPECT_TRUE(ScrambleKey::Load(home.dir.Path()));
        fs::create_directories(home.config.BackupFolder);  // as the program makes it at start
        index.Load();
        home.OpenManager(starter, &index);
        previous = platform::ui::InstallPrompter(user);
        fs::create_directories(Root());
    }
    ~RestoreHome() {
        home.CloseManager();
        platform::ui::InstallPrompter(previous);
    }
    RestoreHome(const RestoreHome&) = delete;
    RestoreHome& operator=(const RestoreHome&) = delete;

    std::string Root() const { return home.dir / "tree/"; }
    std::string ProjectFolder() const { return home.dir / "Projects/Docs/"; }

    void AddProject(const std::function<void(CBkProject&)>& edit = {}) {
        control = home.AddProject("Docs", [&](CBkProject& project) {
            RunHome::AddRoot(project, Root());
            project.bRemoveUnexisting = true;
            if (edit)
                edit(project);
        });
    }
    CBkProject& Project() { return *control->GetProject(); }

    // A file of the tree with a modification time later than any before, so that the next run
    // sees the change, and before the next run begins (a file changed in the second a run reads it,
    // or later, is taken again by the run after it).
    void Write(const std::string& relative, const std::string& content) {
        const std::string path = Root() + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1) + std::chrono::seconds(++clock));
    }
    void Remove(const std::string& relative) { fs::remove(Root() + relative); }

    // One run of the engine to its end; the new archive's path (empty when there is none).
    std::string Run(bool full, bool differential = false) {
        EXPECT_TRUE(WaitFor([&] { return platform::Time::Now().Seconds() > lastRunEnd; }));
        Project().PrjType = differential ? projects::BackupType::Differential : projects::BackupType::Incremental;
        EXPECT_TRUE(Project().Save()) << Project().GetError().Text();
        platform::ThreadHandle run = RunHome::Start(*control, 0, full);
        EXPECT_EQ(run.Wait(120000), platform::WaitResult::Signalled);
        lastRunEnd = platform::Time::Now().Seconds();
        std::string added;
        for (const auto& item : fs::directory_iterator(targetFolder)) {
            const std::string path = item.path().string();
            if (path.ends_with(".zip") && archives.insert(path).second)
                added = path;
        }
        EXPECT_FALSE(added.empty()) << home.Log();
        chain.push_back(added);
        trees.push_back(ReadTree(Root()));
        return added;
    }

    // The chain of four runs the restore's and the browser's tests read: a full run, an
    // incremental run (a file changed, one removed, one added) and two differential runs.
    void RunFourRunChain() {
        Write("a.txt", "first version of a");
        Write("sub/b.bin", std::string(300000, 'b') + "end");
        Write("empty.txt", "");
        Write("gone.txt", "deleted before the second run");
        Run(true);
        Write("a.txt", "second version of a, longer");
        Remove("gone.txt");
        Write("sub/c.txt", "new in the incremental");
        Run(false);
        Write("sub/d.txt", "new in the first differential");
        Run(false, true);
        Write("a.txt", "third version of a");
        Run(false, true);
    }

    // A chain of a full and an incremental run over names a Linux user may give that look like
    // a path's parts when read the DOS way, or like "." and "..": each at the top of the root and
    // in a folder, stored by the full run and changed by the incremental one, which also adds each
    // in a new folder. The project takes hidden files, as the program's new projects do.
    void RunOddNamesChain() {
        const std::string names[] = {"..\\dots.txt", "a\\b", "..\\x", "x\\..", "...", "..x", "a:b", " leading blank",
                                     "trailing blank ", "\\", "\\..\\up", "..\\..\\two", ".\\here", "c:\\drive",
                                     "..\\folder\\"};
        AddProject([](CBkProject& project) { project.uDetectChanges |= projects::DetectChanges::kHiddenFiles; });
        targetFolder = home.config.BackupFolder + "Docs/";
        std::vector<std::string> files;
        for (const std::string& name : names) {
            // a name that ends in '\\' is a folder's, with a file inside
            files.push_back(name.back() == '\\' ? name + "/in.txt" : name);
            files.push_back("sub/" + files.back());
        }
        for (const std::string& file : files)
            Write(file, "full run's " + file);
        Run(true);
        for (const std::string& file : files)
            Write(file, "incremental run's " + file);
        for (size_t i = 0; i < files.size(); i += 2)
            Write("added/" + files[i], "new");
        Run(false);
        EXPECT_EQ(trees.back().size(), files.size() * 3 / 2);
    }

    struct Outcome {
        int result = 0;
        bool errors = false;
        int endValue = 0;
        engine::RestoreCounts counts;
        std::vector<std::string> failed;
        std::vector<std::string> asked;
        std::string failure;
    };

    // One restore of `archive` through the worker, its roots moved to `into` (by the user's
    // answer) when given; `edit` changes the request, `made` sees the worker before it starts.
    Outcome Restore(const std::string& archive, const std::string& into = "",
                    const std::function<void(engine::RestoreRequest&)>& edit = {}, RecordingView* view = nullptr,
                    const std::function<void(CZkBkDiskReadThread&)>& made = {}) {
        RecordingView ownView;
        RecordingView& shown = view ? *view : ownView;
        user->folders = nullptr;
        if (!into.empty())
            user->folders = [into](std::vector<platform::ui::FolderRow>& rows) {
                for (platform::ui::FolderRow& row : rows)
                    row.path = into;
            };
        engine::RestoreRequest request;
        request.archive = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, nullptr, archive);
        request.source.iTargetType = projects::TargetType::OtherFolder;
        request.source.sFolder = fs::path(archive).parent_path().string() + "/";
        request.extractThreads = 4;
        if (edit)
            edit(request);
        platform::FinalThread<CZkBkDiskReadThread> worker(home.manager.get(), &index, std::move(request), &shown);
        if (made)
            made(worker);
        EXPECT_TRUE(worker.Create());
        worker.Resume();
        EXPECT_EQ(worker.Wait(120000), platform::WaitResult::Signalled);
        Outcome outcome;
        outcome.result = worker.GetResult();
        outcome.errors = worker.HasErrors();
        outcome.endValue = worker.GetEndValue();
        outcome.counts = worker.GetCounts();
        outcome.failure = worker.GetFailureMessage();
        {
            std::lock_guard lock(shown.mutex);
            outcome.failed = shown.failed;
            EXPECT_TRUE(shown.finished);
            EXPECT_EQ(shown.finishedWithErrors, outcome.errors);
        }
        outcome.asked = user->TakeAsked();
        return outcome;
    }

    // The project can run again: a restore let go of it.
    bool ProjectIsFree() {
        const bool free = (control->GetState() & CBkRunControl::kRestoring) == 0;
        return free && control->HoldForRestore() && (control->ReleaseRestoreHold(), true);
    }

    RunHome home;
    EnvGuard programHome{"QUENTOBACKUP_HOME", home.dir.Path()};
    CBkArchiveIndex index{&home.config};
    CZkBackupThreadStarter starter;
    std::shared_ptr<ScriptedUser> user = std::make_shared<ScriptedUser>();
    std::shared_ptr<platform::ui::Prompter> previous;
    std::shared_ptr<CBkRunControl> control;
    std::string targetFolder;  // where the runs put their archives
    std::set<std::string> archives;
    std::vector<std::string> chain;  // the archives of the runs, in order
    std::vector<Tree> trees;         // the tree at each run
    int clock = 0;
    int64_t lastRunEnd = 0;
};

}  // namespace testsupport
