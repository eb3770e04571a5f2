#pragma once
// The one record an archive window shares with its jobs: the open archive, the rows, the totals and
// the password. One record for both windows (ZipWindowKind tells which), in place of
// CZkBkZipViewerThreadData and CZkBkZipBrowserThreadData. Who may touch what shows in its type:
// - what the window gives it when it makes it (the kind, the temporary folder, the archive index) is
//   const: no job changes it. What the window changes between jobs goes to a job by value when it
//   starts: the path an open job opens, the extract options of an extract job (ZipExtractOptions);
// - while a job runs the two share only the cancel flag (atomic: the window sets it, the job reads
//   it), the progress board and the tally (each under its lock: the job writes it, the window
//   reads it);
// - the rest the jobs write. The window holds the record as const (ZipWindow::Record): it reads
//   what a job wrote once the job has ended, and the rows while a job that only reads them runs
//   (only an open job writes rows: the viewer's into a record whose list the window emptied first,
//   the browser's into a record of its own); it changes the record only while no job runs over it,
//   and then only through Close and TakeOpened.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/archives/ArchivePassword.h"
#include "platform/zip/ArchiveObject.h"
#include "engine/archives/CZkBkZipFileRecord.h"
#include "engine/archives/ZipJobTally.h"
#include "engine/archives/ZipProgressBoard.h"
#include "engine/archives/ZipSort.h"

class CBkArchiveIndex;
class CBkProjectArchives;
class CBkProjectFileList;

namespace engine {

// Which window the record serves: their jobs differ in captions and in where an entry is read.
enum class ZipWindowKind { Viewer, Browser };

// The five extract options, kept by the window in the layout store and given to each extract job.
struct ZipExtractOptions {
    std::string path;          // the target folder, ending with '/' once the dialog stored it
    int mode = 1;              // 0 every row, 1 the selected rows
    bool overwrite = true;
    bool extractNew = false;   // an existing file at least as new as the archived one stays
    bool folders = true;       // with the folder path from the archive
};

struct ZipWorkerRecord {
    explicit ZipWorkerRecord(ZipWindowKind kind, std::string tempFolder = {},
                             std::shared_ptr<CBkArchiveIndex> archiveIndex = nullptr);
    ~ZipWorkerRecord();
    ZipWorkerRecord(const ZipWorkerRecord&) = delete;
    ZipWorkerRecord& operator=(const ZipWorkerRecord&) = delete;

    // Forgets the password and gives the archive an empty one.
    void ClearPassword();
    // A password that is not empty is held: asked once, given to every archive the job opens.
    bool HasPassword() const { return password.Held() && !password.Key().Empty(); }
    // Takes what `opened` read of its archive (the archive's name and time, the rows, their keys
    // and totals, the password, the browser's catalogue and project) in place of what this record
    // held; what the window gave this record stays. Neither record may hold its archive open.
    void TakeOpened(ZipWorkerRecord& opened);
    // Forgets the archive: closed when it is open, its rows, totals, password, catalogue and group
    // gone; its name stays.
    void Close();
    // The archive's path: folder + file name.
    std::string ArchivePath() const { return archiveFolder + archiveName; }
    bool IsCancelled() const { return cancel.load(); }

    // --- Given by the window when it makes the record.
    const ZipWindowKind kind;
    const std::string tempFolder;  // where "Ver" and "Abrir" make their private folders
    // The browser's: the program's archive index, where the chain's archives are looked up (shared
    // with the program, so that a job left running past the program's end still holds it).
    const std::shared_ptr<CBkArchiveIndex> archiveIndex;

    // --- Shared while a job runs.
    std::atomic<bool> cancel{false};
    ZipProgressBoard board;
    ZipJobTally tally;  // what the job has done so far, told when the window leaves it

    // --- Written by the jobs.
    platform::ArchiveObject archive;
    // The archive an open job opened (set from the path it was given, also when the open failed).
    std::string archiveFolder;  // with its trailing '/'
    std::string archiveName;
    int64_t archiveTime = 0;
    bool loaded = false;
    std::vector<CZkBkZipFileRecord> rows;
    ZipSortKeys sortKeys;  // made by the open job with the rows
    uint64_t totalSize = 0;
    uint64_t totalCompressed = 0;

    // Asked through the job's prompter, kept for the window's later jobs; proven in each archive
    // (by path) where it opened an encrypted entry (ArchivePassword::ProveIn).
    engine::ArchivePassword password;
    // Within one job: the person chose "Saltar Todos", so the files the password does not open
    // are passed over without asking.
    bool skipPasswordRest = false;
    bool passwordExpected = false;  // viewer: some entry is encrypted; browser: the catalogue says so

    // The browser's: the catalogue read from the archive, the project and the project's group in
    // the archive index.
    std::unique_ptr<CBkProjectFileList> catalogue;
    std::string projectName;
    int backupKind = 0;  // 0 one archive, 1 a chain
    std::shared_ptr<CBkProjectArchives> group;
};

}  // namespace engine
