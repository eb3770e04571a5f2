#pragma once
// One restore: the state the restore dialog fills and the worker that brings a project's files back
// from the newest archive of its chain and, for the files the catalogue assigns to them, from the
// older archives. It runs on its own thread (made as platform::FinalThread<CZkBkDiskReadThread>,
// created suspended, resumed, waited for); a stop (RequestCancel) ends it at its next checkpoint
// and Suspend/Resume hold it there. It touches no window: texts and bars go to its view, questions
// to the prompter of platform/ui.
//
// Files are written under a temporary name and renamed once complete (the archive layer's
// extraction), with the time and mode the archive recorded; a file whose extraction fails keeps
// what was there before. Nothing is written outside the root folders: a catalogue or entry name
// that would lead out is refused and reported by its path, and the other files go on. Only what
// this restore made is removed at its end. While it runs, the project's runs are held (no backup
// of the project starts, its schedule waits) and they are let go on every way out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Thread.h"
#include "platform/ui/Prompter.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/project/CBkProjectTarget.h"
#include "restore/diskread/CZkBkDiskReadCallbacks.h"
#include "restore/diskread/CZkBkDiskReadSinks.h"
#include "restore/diskread/CZkBkDiskReadView.h"

class CBkArchiveRecord;
class CBkArchiveIndex;
class CBkFileListFolder;
class CBkProject;
class CBkProjectArchives;
class CBkProjectFileList;
class CBkProjectManager;
class CBkRunControl;
struct CBkFileEntry;

class CZkBkDiskReadThread : public platform::Thread {
public:
    // Result codes.
    static constexpr int kResultOk = 0;
    static constexpr int kResultException = -1;
    static constexpr int kResultCancelled = -2;
    static constexpr int kResultError = -3;
    static constexpr int kResultNoMemory = -7;

    // Where the archives come from: the program's backup folder (archives handed over), a
    // removable drive for one project, a removable drive for any project.
    enum class Mode { BackupFolder = 0, RemovableProject = 1, RemovableAny = 2 };
    // Where each archive of the chain is read from.
    enum ArchiveSource { kSourceRemovable = 0, kSourceLocal = 1, kSourceSkip = 2 };

    struct Options {
        bool bUseLocalCopies = true;
        bool bRestoreProjectState = false;
        bool bRestoreFiles = true;
        bool bOnlyModified = false;
        bool bAskOnHddSave = false;  // kept for the options dialog; nothing reads it
        bool bRestoreProjectConfig = false;
    };

    // What a run did with the catalogue's files.
    struct Counts {
        int64_t total = 0;      // files in the catalogue
        int64_t restored = 0;   // written
        int64_t unchanged = 0;  // left as they were (only modified files, or not overwritten)
        int64_t failed = 0;     // not brought back (FileFailed told each)
        uint64_t bytes = 0;     // written
    };

    // Neither is owned; both outlive the thread. The view may be null (nothing shown).
    CZkBkDiskReadThread(CBkProjectManager* manager, CBkArchiveIndex* index, CZkBkDiskReadView* view = nullptr);
    ~CZkBkDiskReadThread() override;

    // --- Set before the thread is resumed -----------------------------------------------------------
    Options options;
    CBkProjectTarget target;  // where the archives are: a drive (checked for its disk) or a folder
    Mode mode = Mode::RemovableAny;
    std::vector<std::shared_ptr<CBkArchiveRecord>> archiveList;  // mode 0: the archives handed over
    std::shared_ptr<CBkArchiveRecord> chosenArchive;              // the archive picked; before the list
    std::shared_ptr<CBkProjectArchives> projectGroup;            // mode 1: the project's group
    unsigned extractThreads = 0;                                 // helpers for large files (0: one per core)
    // Who answers its questions: the restore window's prompter; null: the program's prompter.
    std::shared_ptr<platform::ui::Prompter> prompter;

    // --- Read after the thread ended --------------------------------------------------------------
    int GetResult() const { return m_result; }
    bool HasErrors() const { return m_errors; }
    int GetEndValue() const { return m_endValue; }
    const Counts& GetCounts() const { return m_counts; }
    const std::string& GetProjectName() const { return m_projectName; }
    // The message of the failure that ended the run (empty after a success or a cancel).
    const std::string& GetFailureMessage() const { return m_failure; }
    CBkProjectFileList* GetCatalogue() const { return m_catalogue.get(); }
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
    class RunHold;

    // The steps, in order.
    void Restore();
    void CheckDisk();
    void FindProject();
    void CheckArchive();
    void OpenNewest();
    void ExtractCatalogue();
    void LoadCatalogue();
    void RestoreConfiguration();
    void Prepare();
    void ExtractNewest();
    void ExtractOlder();
    void CleanUp();
    void End();

    // Parts of the steps.
    void OpenArchive(const std::string& path);
    void RegisterCallbacks();
    bool ExtractNamedEntry(const std::string& entryName, const std::string& newName);
    // The entry into the project folder as `path`; when it cannot be, the project's own file,
    // kept aside as `kept` (empty: none), is put back and the run is cancelled or fails with
    // `failure` followed by the path.
    void ExtractOverOwn(const std::string& entryName, const std::string& path, const std::string& kept,
                        const char* failure);
    void ChooseSources();
    std::string FindOlderArchive(const std::string& name, int source);
    void ExtractFolder(CBkFileListFolder& folder, bool newest);
    // The files chosen of the folder, `files[i]` as `items[i]`.
    void ExtractFiles(const CBkFileListFolder& folder, const std::vector<platform::ArchiveExtractItem>& items,
                      const std::vector<const CBkFileEntry*>& files, bool newest);
    bool WantFile(const CBkFileEntry& entry, const std::string& path);
    void AskToGoOn(const std::string& relative, const std::string& path, const std::string& reason, bool newest);
    void ShowFilesDone();
    bool RootIsSafe(const CBkFileListFolder& folder);
    void ReportArchiveFiles(int archiveNumber, const std::string& reason);
    void FileFailed(const std::string& path, const std::string& reason);

    // The conventions of every step.
    [[noreturn]] void Fail(const std::string& text);
    [[noreturn]] void Cancel();
    void CancelTest();

    CBkProjectManager* m_manager;
    CBkArchiveIndex* m_index;
    CZkBkDiskReadView m_noView;
    CZkBkDiskReadView* m_view;
    CZkBkDiskReadStepSink m_stepSink{*this};
    CZkBkDiskReadTotalSink m_totalSink{*this};
    CZkBkDiskReadCallback m_callback{m_totalSink};
    CZkBkDiskReadSpanCallback m_spanCallback{*this};
    platform::ArchiveObject m_archive;

    // One run's state.
    int m_result = kResultOk;
    bool m_errors = false;
    int m_endValue = 2;
    std::string m_failure;
    Counts m_counts;
    std::shared_ptr<CBkArchiveRecord> m_archiveEntry;
    std::shared_ptr<CBkProjectArchives> m_group;
    std::unique_ptr<RunHold> m_hold;
    CBkProject* m_liveProject = nullptr;
    bool m_projectReloaded = false;  // from a restored project.cfg
    std::unique_ptr<CBkProjectFileList> m_catalogue;
    std::vector<int> m_sources;  // one per archive of the catalogue
    std::string m_projectName;
    std::string m_projectFolder;        // with "/"
    std::string m_projectBackupFolder;  // with "/"
    bool m_madeProjectFolder = false;
    bool m_madeBackupFolder = false;
    bool m_hadConfiguration = false;
    std::string m_cataloguePath;
    std::string m_configurationPath;
    std::string m_archivePath;   // the newest archive
    std::string m_openedPath;    // the archive open now
    std::string m_previousFolder;  // where older archives picked by hand lie, with "/"
    int m_archiveNumber = 0;     // of the archive being read
    bool m_overwriteAll = false;
    bool m_keepAll = false;
    uint64_t m_totalSpace = 0;
    uint64_t m_freeSpace = 0;
    std::vector<std::shared_ptr<CBkProjectArchives>> m_touchedGroups;
};
