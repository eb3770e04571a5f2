#pragma once
// One backup run: the private copy of the project it backs up, the run control it reports to, and
// what it builds on its way from the start logs to the archive on its target. A start makes one per
// run (CZkBackupThreadStarter); it works on a thread of its own, created suspended and given its
// first resume by the run-control thread, and deletes itself when the run is over.
//
// Run reads as the list of the run's stages, each in a file of its own. The stages hand each other
// values (CZkBkSelection.h): the archive's key, the catalogue, the target plan with the naming time,
// where each root is read from, the selection (every root as the collect's one walk left it, one
// value per file), what the archive stores of it (which the writing and the store take), the opened
// archive, how the writing left it, and what became of it. A stage that cannot go on logs why and throws
// CZkBackupThreadException (Fail, ThrowCancelled); the run then leaves its protected region, gives back
// what it holds, cleans up, sends its notices and finishes, on every way out. Nothing escapes Run.
//
// Pausing, throttling and stopping are cooperative: the run waits while it is held, and tests for
// a stop request, at its cancel tests (IsUserBreak) and at the checkpoints of the layers below; a
// stopped run ends at its next cancel test. Its own fields are touched by its thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/notices/NamedFiles.h"
#include "engine/run/CZkBkExtraEntry.h"
#include "engine/run/CZkBkFileToStore.h"
#include "engine/run/CZkBkRunTarget.h"
#include "engine/run/CZkBkSelection.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "engine/run/CZkCriticalResources.h"
#include "engine/run/RunArchiveNames.h"
#include "engine/run/VolumeSizing.h"
#include "engine/worker/CZkBackupThreadException.h"
#include "engine/worker/CZkBkProgressSink.h"
#include "platform/core/Error.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/core/Sync.h"
#include "platform/core/Thread.h"
#include "platform/core/Time.h"
#include "platform/ui/Prompter.h"
#include "projects/project/ProjectFileNames.h"
#include "projects/tasks/CBkRunStarter.h"
#include "projects/tasks/CBkTaskSlots.h"

class CBkFileListFolder;
class CBkFolderItem;
class CBkProject;
class CBkProjectFileList;
class CBkRootItem;
class CBkRunControl;
class CZkBkOpenedArchive;
class CZkBkRootPathMap;
struct CBkFileEntry;
namespace projects {
class OwnFoldersLeftOut;
}  // namespace projects
namespace platform {
class CZipException;
struct MountInfo;
class ArchiveObject;
}  // namespace platform
namespace engine {
class RunStoreQueue;
}  // namespace engine
class CZkShadowCopyLoader;
class CZkShadowCopySession;

// The run is its target's owner: the target logs, asks and ends the run through it.
class CZkBackupThread : protected CZkBkRunTarget::Owner {
public:
    // Result codes.
    static constexpr int32_t kResultOk = 0;             // success, or nothing new to back up
    static constexpr int32_t kResultUnexpected = -1;    // an unexpected exception
    static constexpr int32_t kResultCancelled = -2;     // a stop request, or Cancel in a prompt
    static constexpr int32_t kResultRunException = -3;  // the run's own exception with no result set
    static constexpr int32_t kResultFailed = -4;        // configuration, target, archive or size error
    static constexpr int32_t kResultOutOfMemory = -7;

    // Log levels.
    static constexpr int kLogGeneral = 0;  // "N"
    static constexpr int kLogDetail = 1;   // "D"
    static constexpr int kLogWarning = 2;  // "W", counted
    static constexpr int kLogError = 3;    // "E", counted, and one more in the program's error counter
    static constexpr int kLogFailure = 4;  // as an error; the message that ends the run

    static constexpr const char* kCancelText = "Backup thread cancelled by user";

    static constexpr const char* kCatalogueName = projects::kCatalogueFileName;
    static constexpr const char* kProjectFileName = projects::kProjectFileName;
    // The largest selection one archive takes: 8 GiB less 20 MiB.
    static constexpr uint64_t kArchiveSizeLimit = 8568963072ULL;

    CZkBackupThread();
    virtual ~CZkBackupThread();
    CZkBackupThread(const CZkBackupThread&) = delete;
    CZkBackupThread& operator=(const CZkBackupThread&) = delete;

    // What the starter gives the run before Start: the project copy (owned from now on), the run
    // control, the full-backup flag, the schedule id and the execution type.
    void SetRequest(CBkRunRequest request);

    // Creates the run's thread suspended. Once it is created the thread owns this object and
    // ThreadProc deletes it; false when it cannot be created (the object stays the caller's).
    bool Start();
    platform::ThreadHandle GetThreadHandle() const { return m_threadHandle; }

    // The thread's routine: the run, then the run control forgets it, then the object goes.
    static int ThreadProc(CZkBackupThread* run);

    // The whole run, stage by stage; never lets an exception out.
    virtual void Run();

    // The cancel test between steps: waits while the run is held, then true once per stop request
    // (the request is reset and "User break project" logged as a warning).
    bool IsUserBreak();
    // Scheduled and command-line runs ask the user nothing.
    bool IsUnattended() const override;
    // Who shows the run's questions: the prompter the window side installed, which places them over
    // the task monitor when it is open, else over the main window. An unattended run gets one that
    // answers every question with its default at once, so that it never waits for a click.
    std::shared_ptr<platform::ui::Prompter> GetMainWindow() const override;

    // Queues "#<letter>#PRJ#<project>#<message>" in the backup log and counts it (CZkBackupThreadLog.cpp).
    void Log(int level, std::string message);
    void FlushLog();
    // FlushLog, and every line of the log forced to the disk (the end of a run).
    void FlushLogToDisk();
    void ResetLogCounters();

    // Deletes every file in the folder whose name is `prefix` (taken literally) followed by anything
    // and ".tmp" (not folders): the new catalogues that earlier runs of a project left behind. True
    // when every delete succeeded, also when nothing matched.
    static bool DeleteNewCatalogueLeftovers(const std::string& folder, const std::string& prefix);

    int32_t GetResultCode() const { return m_resultCode; }
    int GetErrorCount() const { return m_errorCount; }
    int GetWarningCount() const { return m_warningCount; }
    int GetWorstLevel() const { return m_worstLevel; }
    const std::string& GetWorstMessage() const { return m_worstMessage; }
    // The files this run stored in its archive and their bytes (as the catalogue gives their sizes).
    uint64_t GetStoredFileCount() const { return m_storedFileCount; }
    uint64_t GetStoredBytes() const { return m_storedBytes; }
    CBkProject& GetProject() const { return *m_request.project; }
    CBkRunControl& GetRunControl() const { return *m_request.runControl; }
    // The archive this run placed on its target; empty when it placed none.
    const std::string& GetPlacedArchive() const { return m_placedArchive; }
    // Null until the archive is named and sized.
    CZkBkTargetWriter* GetTargetWriter() const { return m_targetWriter.get(); }

protected:
    // --- The stages, in the order Run calls them ----------------------------------------------
    // Set-up: running and initialising shown, counters reset, the start logs (CZkBackupThreadSetUp.cpp).
    virtual void LogStart();
    // From here on inside the protected region.
    // A limited scheduled run waits for one of the task slots (CZkBackupThreadTaskLimit.cpp).
    virtual void LimitTaskAmount();
    virtual void Initialise();
    // Ends the run when one of the program's own folders it writes in (the home, the projects'
    // folder, the project's, the backup folder) is now a link or another user's, or the home held
    // since the program's start no longer stands at its path. Called as the run starts, and again
    // before it makes its archive and before it places it.
    void CheckOwnFolders();
    // The shadow-copy service and the disc engine, when the run needs them
    // (CZkBackupThreadCriticalResources.cpp).
    virtual void LockCriticalResources();
    // The project's catalogue, empty for a full backup; a catalogue that cannot be read ends the
    // run (CZkBackupThreadCatalogue.cpp). The collect merges the run's files into it.
    virtual std::unique_ptr<CBkProjectFileList> LoadCatalogue();
    // The run's target: what it writes to (a test gives its own).
    virtual std::unique_ptr<CZkBkRunTarget> MakeTarget();
    // The run's time (the plan's naming time), the target kind and the archive names, logged; then
    // the target checked for its kind, erased when wanted, and measured (CZkBkRunTarget::CheckTarget)
    // (CZkBackupThreadTarget.cpp).
    virtual CZkBkTargetPlan NameArchives(CZkBkRunTarget& target);
    // How the archive is cut into volumes for the medium as measured (the free space as the sizing
    // capped it into the target), logged; a medium too small ends the run (CZkBackupThreadVolumes.cpp).
    virtual engine::VolumeSizing SizeVolumes(engine::TargetKind kind, CZkBkRunTarget& target);
    // Where each root is read from: when the project reads open files, a snapshot of every root's
    // volume that can take one, and the root's path inside it; else the root's own path
    // (CZkBackupThreadShadowCopies.cpp).
    virtual CZkBkRootSources TakeShadowCopies();
    // The new and changed files of every root, read under its source, merged into the catalogue with
    // archive number 0, and those files selected root by root as each root's walk ends
    // (CZkBackupThreadCollect.cpp).
    virtual CZkBkSelection Collect(CBkProjectFileList& catalogue, const CZkBkRootSources& sources);
    // The archive opened under the temporary name, with the key's password and encryption, and the
    // extra entries listed (CZkBackupThreadOpenArchive.cpp). Null when the selection holds nothing
    // new: the no-new-files warning is logged, and the writing stages make no archive and save no
    // catalogue; the run's result stays 0.
    virtual std::unique_ptr<CZkBkOpenedArchive> OpenArchive(const CZkBkSelection& selection,
                                                            const CZkBkArchiveKey& key);
    // What the archive stores of the selection (SelectFiles), checked against the size limit, the
    // new catalogue, every file chosen, the catalogue again with the files' CRC-32 values, project.cfg
    // and the catalogue into the archive (CZkBackupThreadWrite.cpp). A run exception from the files
    // on is held for the closing stage.
    virtual CZkBkWritten WriteArchive(CZkBkSelection selection, CZkBkOpenedArchive& archive);
    // The archive closed, placed on its target by the target writer, the new catalogue made the
    // project's, the archive entered into the archive index (CZkBackupThreadPlace.cpp).
    virtual CZkBkPlacement CloseAndPlaceArchive(CZkBkOpenedArchive& archive, CZkBkWritten written);
    // After the protected region, on every way out.
    // A run that did not succeed leaves no part of its archive behind; the new catalogue goes (the
    // archive: null when none was opened) (CZkBackupThreadCleanUp.cpp).
    virtual void CleanUp(CZkBkOpenedArchive* archive);
    // The window notice, then the e-mail, as the project asks, with the time the archive was named
    // (empty when it was not); neither changes the result, and one that cannot go out is logged
    // (CZkBackupThreadResult.cpp).
    virtual void SendNotices(const platform::Time& namingTime);
    // Progress 100, running bit cleared, semaphores given back (CZkBackupThreadFinish.cpp).
    virtual void Finish();
    // When the project asks for it, whatever the result: the computer's power-off, once no other
    // backup or restore runs (CZkBackupThreadResult.cpp).
    virtual void ShutDownComputer();

    // --- For the stages ------------------------------------------------------------------------
    // The failure protocol: the failed bit (when asked), the message at level 4, flushed, result -4,
    // and the exception with the message.
    [[noreturn]] void Fail(const std::string& message, bool setFailedBit = true);
    // The failure protocol up to the exception, which it gives back.
    CZkBackupThreadException Failure(const std::string& message, bool setFailedBit);
    // On a stop request: result -2 and the cancel exception (ThrowCancelled).
    void ThrowIfUserBreak();
    // Whether the archive stays where it is written: a folder target that keeps a local copy.
    bool KeepsArchiveInPlace() const;
    // The archive abandoned (closed without its directory) and its files deleted; a stage calls it
    // before it ends the run with Fail or ThrowCancelled once the archive was opened.
    void DropArchive(CZkBkOpenedArchive& archive);
    // Ends the snapshot set and frees the shadow-copy session; the clean-up calls it on every way
    // out of the run.
    void ReleaseShadowCopies();

    // The project's password and encryption (set-up, CZkBackupThreadSetUp.cpp); a password or an
    // encryption setting that cannot be read exactly fails the run.
    CZkBkArchiveKey ReadArchiveKey();
    // The archive takes the key's password and encryption (none without a password), and the
    // catalogue records that its archive has a password.
    static void EncryptArchive(platform::ArchiveObject& archive, const CZkBkArchiveKey& key,
                               CBkProjectFileList& catalogue);

    // The project's catalogue file (CZkBackupThreadCatalogue.cpp).
    std::string CataloguePath() const;
    // The start of the names of the run's temporary catalogue files in the temporary folder.
    std::string NewCatalogueFilePrefix() const;

    // --- The target (CZkBackupThreadMedia.cpp) ----------------------------------------------------
    // The cancel protocol, the one end of a run that a stop request, a Cancel or a stopped erase
    // ended: the stop request answered, result -2 and the cancel exception.
    [[noreturn]] void ThrowCancelled();
    // The recorder of a burned disc target, made on the device at `address` (libburn's drive
    // address) with the machine's list of recorders. Tests put a stand-in in its place.
    std::shared_ptr<platform::DiscRecorder> MakeDiscRecorder(const std::string& address) override;
    // The recorders of this machine, by their address.
    std::vector<std::string> ListRecorderAddresses() override;
    void SayInLog(int level, const std::string& text) override;
    CZkBackupThreadException RunFailure(const std::string& message) override { return Failure(message, true); }
    CZkBackupThreadException RunCancellation() override;
    // Removes what a killed run of this project left in the folder of the temporary archive.
    void RemoveKilledRunsArchives(const std::string& temporaryArchive);
    // One selected file into the archive with its add and what was made of it ahead
    // (CZkBackupThreadStore.cpp): stored (its CRC-32 into the catalogue), not stored (logged, the
    // run goes on), or the run ends (a stop: cancel; anything else: failure) by the run exception.
    virtual void StoreFile(CZkBkOpenedArchive& archive, const CZkBkArchiveFile& file, CZkBkFileToStore item);
    // Every file of the contents through StoreFile in order, as the store queue hands it over
    // (engine::RunStoreQueue, begun before the catalogue's save): the open test of the next ones
    // made ahead while the file in hand is stored.
    void StoreSelectedFiles(CZkBkOpenedArchive& archive, const CZkBkArchiveContents& contents, engine::RunStoreQueue& queue);
    // A folder entry for every folder the collect listed, with its mode, owner and time as the
    // folder is now (reached from its root without links), so that a restore gives folders their
    // modes back. A folder gone or no longer reachable is passed over; a failure of the archive
    // ends the run as a file's would.
    void StoreFolderEntries(CZkBkOpenedArchive& archive, const CZkBkArchiveContents& contents);
    // Each root read from its own path.
    CZkBkRootSources LiveRootSources() const;

    // Set by the starter: the project copy the run owns, its run control, the full-backup flag, the
    // schedule id, the execution type and the serial the run's end hands back.
    CBkRunRequest m_request;
    platform::ThreadHandle m_threadHandle;
    // project.cfg opened when the run took its copy of the project: the archive stores this file,
    // even when the project is saved again while the run works (a save replaces the file, and this
    // one stays as it was). Holds no file when it could not be opened then.
    platform::ExclusiveReadFile m_projectFile;

    // The task-limit lock: the slots the run took one of, given back by Finish.
    std::shared_ptr<CBkTaskSlots> m_taskSlots;
    bool m_taskSlotHeld = false;
    // CheckOwnFolders ended the run: nothing is removed through the program's folders' paths.
    bool m_ownFoldersRefused = false;
    // The critical-resource lock, held until the protected region ends.
    CZkCriticalResources* m_criticalResources;
    CZkCriticalResources::Lock m_criticalLock;

    int32_t m_resultCode = kResultOk;
    int m_errorCount = 0;
    int m_warningCount = 0;
    int m_worstLevel = 0;
    std::string m_worstMessage;
    // The files the log named as left out, and as stored with a note or a warning, for the notice.
    engine::NamedFiles m_namedLeftOut;
    engine::NamedFiles m_namedStored;
    // --- What the stages share ---------------------------------------------------------------------
    // The scratch folder Collect scans one directory at a time into; its sink is m_nullSink.
    std::unique_ptr<CBkFileListFolder> m_scratchFolder;
    CZkBkProgressSink m_stageSink;
    CZkBkNullProgressSink m_nullSink;
    // The byte sink follows the archive being written through its progress callback.
    CZkBkByteProgressSink m_byteSink;
    // The loader stays as long as the session made from its library.
    std::shared_ptr<CZkShadowCopyLoader> m_shadowCopyLoader;
    std::unique_ptr<CZkShadowCopySession> m_shadowCopySession;
    // The target writer, made once the archive is named and sized: it alone holds the archive's
    // names and sizing from then on, and its target.
    std::unique_ptr<CZkBkTargetWriter> m_targetWriter;
    // --- The writing and closing stages -------------------------------------------------------------
    // Of the files selected for this archive, the files that were not stored after all (the catalogue gave them back their older
    // record or dropped them).
    uint64_t m_leftOutCount = 0;
    uint64_t m_storedFileCount = 0;
    uint64_t m_storedBytes = 0;
    // The project's catalogue as it stood before this run, read when a changed file could not be
    // stored, so that the file keeps the record of its older version.
    std::unique_ptr<CBkProjectFileList> m_previousCatalogue;
    // Set once the archive is on its target.
    std::string m_placedArchive;
    // How long the power-off waits for other backups and restores to end.
    uint32_t m_shutdownWaitMs = 60 * 60 * 1000;

private:
    // What became of one selected file: stored (with a note naming it when it is not a steady read
    // of the file selected: its next version saved by rename, or it grew or was cut meanwhile;
    // engine::NoteOfStoredVersion); stored as read, though it was cut or rewritten while it was
    // read on every read, with a warning naming it (StoredAsRead); not stored, keeping its older
    // record (or left out of the catalogue) with the reason, an error, or a warning when it is gone
    // or no longer a regular file (Changed); or the run ends (a failure, or the user's stop) with
    // the reason. Every reason names the file and the system's reason.
    struct FileOutcome {
        enum class Kind { Stored, StoredAsRead, NotStored, Changed, EndsRun, Cancelled };
        Kind kind = Kind::Stored;
        std::string reason;
    };
    FileOutcome AddToArchive(CZkBkOpenedArchive& archive, const CZkBkArchiveFile& file, CZkBkFileToStore& item);
    FileOutcome ArchiveFailure(CZkBkOpenedArchive& archive, const platform::CZipException& e, const std::string& source);
    // A file that was not stored: its older record back (or out of the catalogue), its entry out of
    // the archive when it was begun.
    void LeaveOut(CZkBkOpenedArchive& archive, CBkFileEntry& entry, const CBkFileListFolder& folder,
                  const std::string& nameInArchive);

    // The writing stage's parts (CZkBackupThreadWrite.cpp).
    // What the archive stores of the selection: every root with its folder's name in the archive
    // (brought up to date in the catalogue), the files (a file larger than an archive may be is left
    // out, and forgotten by the catalogue), each root's in the order handed in, and their size,
    // checked against the archive's limit. The selection stays as the collect left it.
    CZkBkArchiveContents SelectFiles(CZkBkOpenedArchive& archive, const CZkBkSelection& selection);
    // The run's catalogue into the new catalogue file, for the archive being written.
    platform::Status SaveNewCatalogue(CBkProjectFileList& catalogue, const CZkBkOpenedArchive& archive);
    void StoreExtraEntries(CZkBkOpenedArchive& archive);
    // One of them added, as any file is (engine::AddOneVersion); false when the archive is not being
    // written, and a failure throws.
    bool AddExtraEntry(platform::ArchiveObject& archive, const CZkBkExtraEntry& extra, int level);
    // The cancel point of the writing stage: the archive closed and deleted, result -2.
    void CloseIfUserBreak(CZkBkOpenedArchive& archive);
    // A failure once the archive was begun: the archive closed and the failure protocol.
    [[noreturn]] void CloseAndFail(CZkBkOpenedArchive& archive, const std::string& message, bool setFailedBit);
    // Gives a changed file that could not be stored the record of its older version; false when
    // there is none (a new file).
    bool KeepPreviousRecord(CBkFileEntry& entry, const CBkFileListFolder& folder);
    // A selected file that this archive will not hold: its older record back, or (a new file) out
    // of the catalogue, so that the next run tries it again.
    void ForgetSelection(CBkFileEntry& entry, const CBkFileListFolder& folder);
    // The new catalogue made the project's (CZkBackupThreadPlace.cpp).
    platform::Status SwapCatalogue(const std::string& newCatalogueFile);
    void LinkProgress();
    // The parts of the collect stage (CZkBackupThreadCollect.cpp).
    struct CollectProgress;
    struct CollectRoot;
    struct CollectedRoot;
    struct ListedFolder;
    // The root walked: its catalogue folder (made when the catalogue has none), the folders listed,
    // whether it was read, and whether files that no longer exist were removed from its folder.
    CollectedRoot CollectFromRoot(CBkProjectFileList& catalogue, CBkRootItem& root, const CZkBkRootSource& source,
                                  const projects::OwnFoldersLeftOut& own,
                                  const platform::Result<std::vector<platform::MountInfo>>& mounts,
                                  CollectProgress& progress);
    // False, with the reason logged, for a root the run leaves out (unreachable, the program's own
    // files, a mount inside another root, a link on its path); else what the walk leaves out of it
    // goes into `work` (the program's folders and the mounts read elsewhere below it).
    bool RootToWalk(CBkRootItem& root, const CZkBkRootSource& source, const projects::OwnFoldersLeftOut& own,
                    const platform::Result<std::vector<platform::MountInfo>>& mounts, CollectRoot& work);
    // Walks the root of `work`: its own entry, then its folders' entries from the shallowest, each
    // with the folders below it.
    void WalkRoot(CollectRoot& work, CollectProgress& progress);
    // The root's entries with archive number 0 into the selection, after the root itself.
    void SelectRootFiles(CZkBkSelection& selection, CZkBkSelectedRoot& root);
    // True, with a detail line, for a folder of the program's own files (it is not walked).
    bool IsOwnFolder(const CollectRoot& work, const std::string& relative);
    // True, with a warning, for a mount that shows a folder read at another place (it is not walked).
    bool IsMountReadElsewhere(const CollectRoot& work, const std::string& relative);
    // Scans the folder `relative` below the root and merges what it selects into the catalogue;
    // given `subfolders`, the names of the folders it holds are added to it from the same listing.
    void ScanCollectFolder(CollectRoot& work, const std::string& relative, CBkFolderItem& effective,
                           CollectProgress& progress, std::vector<std::string>* subfolders);
    // Walks the folders below `top` (scanned already) breadth first, each with the settings that
    // apply to it.
    void WalkBelow(CollectRoot& work, ListedFolder top, std::list<CBkFolderItem*>& pending, CollectProgress& progress);

    void LogUnexpected(const std::string& reason);
    // The snapshot set taken, and the roots it holds mapped into it in `map`; every failure is
    // logged and leaves the roots it concerns out of the map.
    void TakeSnapshotSet(CZkBkRootPathMap& map);
    // The roots added to the snapshot set and to `map`; the roots whose volumes cannot take
    // snapshots (for this user) named in one information line. True when any root could have had a
    // snapshot.
    bool AddShadowCopyVolumes(CZkBkRootPathMap& map);
    void MapShadowCopyRoots(CZkBkRootPathMap& map);
    void DeleteShadowCopySession();
    // "HResult=<error number in hex>, Error(<step>)=<step text>" of the library's last failure.
    std::string ShadowCopyErrorText();
    void LogShadowCopy(int level, const std::string& message);
    std::shared_ptr<platform::ui::Prompter> m_unattendedPrompter;
};
