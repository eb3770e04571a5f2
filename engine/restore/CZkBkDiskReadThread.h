#pragma once
// One restore: the worker that brings a project's files back from the newest archive of its chain
// and, for the files the catalogue assigns to them, from the older archives. It is made with the
// whole request (RestoreRequest.h) and runs on its own thread (made as
// platform::FinalThread<CZkBkDiskReadThread>, created suspended, resumed, waited for); a stop
// (RequestCancel) ends it at its next checkpoint and Suspend/Resume hold it there. It touches no
// window: texts and bars go to its view, questions to the prompter of platform/ui.
//
// Run reads as the list of its steps; each takes what it needs and returns what the next ones use
// (RestoreSteps.h). The conventions are the backup run's: the result codes of engine/result, a
// step that cannot go on calls Fail (the message shown and kept, result kResultFailed) and a stop
// found ends with ThrowCancelled (result kResultCancelled), both by the run's exception.
//
// Files are written without a name (or under a temporary one), with the mode and time the archive
// recorded, and named only once their data are on the disk, in batches (platform::NamingBatches:
// each file system the batch was written to flushed once, then the names given, new or over the
// old file); a file whose extraction or naming fails keeps what was there before and is counted as
// not restored. A power cut therefore leaves under each name the old version, the new one whole,
// or nothing where there was nothing: a later restore, also of changed files only, never meets a
// torn file under its name. Nothing is written outside the root folders: a catalogue or entry name
// that would lead out is refused and reported by its path, and the other files go on. Only what
// this restore made is removed at its end. While it runs, the project's runs are held (no backup
// of the project starts, its schedule waits) and they are let go on every way out.

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/restore/CZkBkDiskReadSinks.h"
#include "engine/restore/CZkBkDiskReadView.h"
#include "engine/restore/RestoreArchive.h"
#include "engine/restore/RestoreFolderModes.h"
#include "engine/restore/RestoreRequest.h"
#include "engine/restore/RestoreSteps.h"
#include "engine/result/RunResult.h"
#include "platform/core/HeldFolder.h"
#include "platform/core/NamingBatches.h"
#include "platform/core/Thread.h"
#include "platform/ui/Prompter.h"
#include "platform/zip/ArchiveObject.h"

class CBkArchiveIndex;
class CBkFileListFolder;
class CBkProject;
class CBkProjectArchives;
class CBkProjectFileList;
class CBkProjectManager;
struct CBkFileEntry;

class CZkBkDiskReadThread : public platform::Thread {
public:
    // The backup run's result codes.
    static constexpr int32_t kResultOk = engine::kRunOk;
    static constexpr int32_t kResultUnexpected = engine::kRunUnexpected;
    static constexpr int32_t kResultCancelled = engine::kRunCancelled;
    static constexpr int32_t kResultRunException = engine::kRunException;
    static constexpr int32_t kResultFailed = engine::kRunFailed;
    static constexpr int32_t kResultOutOfMemory = engine::kRunOutOfMemory;

    using Options = engine::RestoreOptions;
    using Mode = engine::RestoreMode;
    using Counts = engine::RestoreCounts;

    // Neither the manager nor the index is owned; both outlive the thread (either may be null).
    // The view may be null (nothing shown).
    CZkBkDiskReadThread(CBkProjectManager* manager, CBkArchiveIndex* index, engine::RestoreRequest request,
                        CZkBkDiskReadView* view = nullptr);
    ~CZkBkDiskReadThread() override;

    const engine::RestoreRequest& Request() const { return m_request; }

    // --- Read after the thread ended --------------------------------------------------------------
    int32_t GetResult() const { return m_result; }
    bool HasErrors() const { return m_errors; }
    int GetEndValue() const { return m_endValue; }
    const Counts& GetCounts() const { return m_counts; }
    const std::string& GetProjectName() const { return m_projectName; }
    // The message of the failure that ended the run (empty after a success or a cancel).
    const std::string& GetFailureMessage() const { return m_failure; }
    // What the end says besides the counts, in order: the failure that ended the run, and that
    // the folders' owners could not be kept (each also in the log).
    const std::vector<std::string>& GetEndNotes() const { return m_endNotes; }
    // The archive groups the runs used, each once.
    const std::vector<std::shared_ptr<CBkProjectArchives>>& GetTouchedGroups() const { return m_touchedGroups; }

    // --- For the sinks and callbacks (the worker's thread) -------------------------------------------
    CZkBkDiskReadView& View() { return *m_view; }
    void SetStatus(const std::string& text);
    // The prompter's answer; a stop asked for meanwhile makes it Cancel.
    platform::ui::Answer Ask(const platform::ui::Prompt& prompt);
    // The prompter of this restore's questions.
    platform::ui::Prompter& Questions();

    // Whether the source drive answers; keeps its sizes.
    bool CheckDiskPresence();
    uint64_t GetTotalSpace() const { return m_totalSpace; }
    uint64_t GetFreeSpace() const { return m_freeSpace; }

protected:
    int Run() override;

private:
    using ArchiveSource = engine::ArchiveSource;
    using RestoreArchive = engine::RestoreArchive;
    using RestoreRoot = engine::RestoreRoot;
    using Roots = std::vector<RestoreRoot>;

    // The steps, in order. What FindProject found is the caller's, given back by End.
    void Restore(engine::RestoreStart& start);
    void CheckOwnFolders();
    void CheckDisk();
    engine::RestoreStart FindProject();
    engine::BackupFolder CheckArchive(const engine::RestoreStart& start);
    RestoreArchive OpenNewest(const engine::RestoreStart& start);
    engine::ProjectFolder ExtractCatalogue(RestoreArchive& newest);
    std::unique_ptr<const CBkProjectFileList> LoadCatalogue(const engine::ProjectFolder& project,
                                                            const engine::RestoreStart& start);
    void RestoreConfiguration(RestoreArchive& newest, const engine::ProjectFolder& project,
                              const engine::RestoreStart& start);
    // The configuration restored (and loaded, by `live` where given) through the project's folder
    // held: where the projects folder no longer stands at its path, the project's own configuration
    // (kept aside, `keptOwn`) is put back there, or the one restored removed where it had none,
    // `live` loads it again, and the restore fails saying why.
    void CheckConfigurationPlace(const engine::ProjectFolder& project, bool keptOwn, CBkProject* live);
    // Where each root folder goes, the source of each older archive, and the password.
    engine::RestorePlan Prepare(RestoreArchive& newest, const CBkProjectFileList& catalogue,
                                const engine::RestoreStart& start);
    void RestoreFiles(RestoreArchive& newest, const CBkProjectFileList& catalogue, const engine::RestoreStart& start);
    void ExtractNewest(RestoreArchive& newest, const CBkProjectFileList& catalogue, const Roots& roots);
    void ExtractOlder(const CBkProjectFileList& catalogue, const engine::RestorePlan& plan,
                      const engine::RestoreStart& start);
    // How many files and bytes are named together at most, and how soon.
    platform::NamingBatches::Bounds NamingBounds() const;
    // The files that could not be named are counted and told as not restored.
    void TellNamingFailures();
    // Every file written is named and the names are on the disk before the restore says it is
    // complete. Quietly: a failed flush is not reported (a restore that ends otherwise).
    void EndNaming(bool quietly);
    void CleanUp(const engine::BackupFolder& backup, const engine::ProjectFolder& project);
    // The project's runs let go, its group told as touched (and out of the index once it holds no
    // archive); on every way out, also of FindProject.
    void LetGo(engine::RestoreStart& start);
    void End(engine::RestoreStart& start);

    // Parts of the steps.
    // The program's folder of projects, where each project's own folder lies.
    std::string ProjectsFolder() const;
    // The projects folder held from the restore's start on: the program's, held since its start,
    // else opened now. One that no longer stands at its path ends the restore (CheckProjectsFolder)
    // before anything is made or read there.
    void HoldProjectsFolder();
    void CheckProjectsFolder();
    std::string ProjectsFolderRefusal() const;  // CheckProjectsFolder's words; empty while it stands
    // The project's own folder in the held projects folder, made when missing (never a link).
    engine::ProjectFolder OpenProjectFolder();
    RestoreArchive OpenArchive(const std::string& path);
    enum class EntryRead { Extracted, Failed, Cancelled, WrongPassword };
    // `reason`: why it failed, where the layer said.
    EntryRead ExtractNamedEntry(RestoreArchive& archive, const engine::ProjectFolder& project,
                                const std::string& entryName, const std::string& newName, std::string& reason);
    // The entry into the project folder as `name`; when it cannot be, the project's own file,
    // kept aside there as `kept` (empty: none), is put back and the run is cancelled or fails with
    // `failure` followed by the path ("Wrong password - " before it when a password was refused).
    void ExtractOverOwn(RestoreArchive& archive, const engine::ProjectFolder& project, const std::string& entryName,
                        const std::string& name, const std::string& kept, const char* failure);
    // Each root folder where the restore puts it: the live project's, then the destination's, then
    // the user's answer.
    Roots ChooseRoots(RestoreArchive& newest, const CBkProjectFileList& catalogue, const CBkProject* liveProject);
    std::vector<ArchiveSource> ChooseSources(const CBkProjectFileList& catalogue, CBkProjectArchives* group);
    void TakePassword(RestoreArchive& newest, const CBkProjectFileList& catalogue);
    std::string FindOlderArchive(const std::string& name, ArchiveSource source, const engine::RestoreStart& start,
                                 std::string& previousFolder);
    void ExtractFolder(RestoreArchive& archive, const CBkProjectFileList& catalogue, const Roots& roots,
                       const RestoreRoot& root, int archiveNumber);
    // The archive whose files are being written: every root of the run, and the archive's number.
    struct Extracting {
        const Roots& roots;
        int archiveNumber = 0;
    };
    void MakeEmptyFolders(RestoreArchive& archive, const RestoreRoot& root);
    // The files chosen of the root, `files[i]` as `items[i]`.
    void ExtractFiles(RestoreArchive& archive, const RestoreRoot& root,
                      const std::vector<platform::ArchiveExtractItem>& items,
                      const std::vector<const CBkFileEntry*>& files, bool newest, const Extracting& extracting);
    bool WantFile(const CBkFileEntry& entry, const std::string& path);
    void AskToGoOn(const std::string& relative, const std::string& path, const std::string& reason, bool newest,
                   int cause = 0);
    // `notReached`: the files of the batch in hand from the one that met the full disk on.
    void AskForSpace(const std::string& path, const std::string& reason, const RestoreRoot& root,
                     std::span<const CBkFileEntry* const> notReached, const Extracting& extracting);
    // Ends the restore at the file `path` that found no descriptor free; `notReached` as for AskForSpace.
    [[noreturn]] void StopShortOfDescriptors(const std::string& path, const std::string& reason,
                                             const RestoreRoot& root, std::span<const CBkFileEntry* const> notReached,
                                             const Extracting& extracting);
    // Why a file's failure stops the extraction before the next file: a full disk, a password not
    // yet proven, no descriptor to be had (the extraction's own all given back); else None.
    enum class ExtractHalt { None, Password, NoSpace, NoDescriptors };
    ExtractHalt HaltFor(const platform::CZipException& failure) const;
    // Names as not restored, with `reason`, every file the restore has not reached: `batchLeft` of
    // `root`, then what comes after them in the archive being read and in the older ones.
    void ReportNotReached(const RestoreRoot& root, std::span<const CBkFileEntry* const> batchLeft,
                          const std::string& reason, const Extracting& extracting);
    bool PasswordFitsAnother(RestoreArchive& archive, const std::vector<platform::ArchiveExtractItem>& items,
                             size_t failed);
    // The file's bytes are behind the overall bar, whatever became of it.
    void FileDone(const CBkFileEntry& entry);
    bool RootIsSafe(const CBkProjectFileList& catalogue, const RestoreRoot& root, int archiveNumber);
    bool MakeRootFolder(const RestoreRoot& root);
    void ReportArchiveFiles(const Roots& roots, int archiveNumber, const std::string& reason);
    void FileFailed(const std::string& path, const std::string& reason);
    // A line of the backup log, under the project's name.
    void Log(char type, const std::string& text);
    void LogEnd();

    // The conventions of every step.
    [[noreturn]] void Fail(const std::string& message);
    [[noreturn]] void ThrowCancelled();
    void ThrowIfUserBreak();

    CBkProjectManager* m_manager;
    CBkArchiveIndex* m_index;
    platform::HeldFolder m_projects;  // HoldProjectsFolder's
    platform::Error m_projectsUnopened;  // why it could not be held
    const engine::RestoreRequest m_request;
    std::shared_ptr<platform::ui::Prompter> m_prompter;
    CZkBkDiskReadView m_noView;
    CZkBkDiskReadView* m_view;
    CZkBkDiskReadViewPlace m_viewPlace{*this};
    CZkBkFileProgressSink m_stepSink;  // shown in m_viewPlace
    CZkBkDiskReadTotalSink m_totalSink{*this};

    // What the whole run shares: its outcome, the groups it touched, and the
    // answers that hold for the rest of the run. A thread runs once: each starts as set here.
    int32_t m_result = kResultOk;
    bool m_errors = false;
    int m_endValue = 2;
    std::string m_failure;
    std::vector<std::string> m_endNotes;
    Counts m_counts;
    std::string m_projectName;
    engine::OverwriteAnswers m_overwrite;
    engine::ArchivePassword m_password;
    engine::RestoreFolderModes m_folderModes{m_request.destination};  // of the folders files are restored into
    std::set<const CBkFileListFolder*> m_refusedRoots;  // behind a link not followed: told once
    std::set<int> m_goneOnPast;  // the system's causes of refused files the person chose to go on past
    platform::NamingBatches* m_naming = nullptr;  // while the catalogue's files are written
    uint64_t m_totalSpace = 0;
    uint64_t m_freeSpace = 0;
    std::vector<std::shared_ptr<CBkProjectArchives>> m_touchedGroups;
};
