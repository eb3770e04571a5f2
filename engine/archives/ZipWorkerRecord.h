#pragma once
// The one record an archive window shares with its jobs: the open archive, the rows, the totals,
// the password and the extract options. A job runs on its own thread while the window's progress
// window is up and the window touches nothing of the record but the cancel flag; the window reads
// the results once the job has ended. One record for both windows (ZipWindowKind tells which), in
// place of CZkBkZipViewerThreadData and CZkBkZipBrowserThreadData.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/archives/RestorePassword.h"
#include "platform/zip/ArchiveObject.h"
#include "engine/archives/CZkBkZipFileRecord.h"
#include "engine/archives/ZipProgressBoard.h"
#include "engine/archives/ZipSort.h"

class CBkArchiveIndex;
class CBkProjectArchives;
class CBkProjectFileList;

namespace restore {

// Which window the record serves: their jobs differ in captions and in where an entry is read.
enum class ZipWindowKind { Viewer, Browser };

// The five extract options, kept by the window in the layout store.
struct ZipExtractOptions {
    std::string path;          // the target folder, ending with '/' once the dialog stored it
    int mode = 1;              // 0 every row, 1 the selected rows
    bool overwrite = true;
    bool extractNew = false;   // an existing file at least as new as the archived one stays
    bool folders = true;       // with the folder path from the archive
};

struct ZipWorkerRecord {
    explicit ZipWorkerRecord(ZipWindowKind kind);
    ~ZipWorkerRecord();
    ZipWorkerRecord(const ZipWorkerRecord&) = delete;
    ZipWorkerRecord& operator=(const ZipWorkerRecord&) = delete;

    // Forgets the password and gives the archive an empty one.
    void ClearPassword();
    // A password that is not empty is held: asked once, given to every archive the job opens.
    bool HasPassword() const { return password.Held() && !password.Key().Empty(); }
    // Takes what `opened` read of its archive (the archive's name and time, the rows, their keys
    // and totals, the password, the browser's catalogue and project) in place of what this record
    // held; the window's own settings (options, folders, archive index) stay. Neither record may
    // hold its archive open.
    void TakeOpened(ZipWorkerRecord& opened);
    // The archive's path: folder + file name.
    std::string ArchivePath() const { return archiveFolder + archiveName; }
    bool IsCancelled() const { return cancel.load(); }

    const ZipWindowKind kind;
    std::atomic<bool> cancel{false};
    platform::ArchiveObject archive;
    ZipProgressBoard board;

    std::string archiveFolder;  // with its trailing '/'
    std::string archiveName;
    int64_t archiveTime = 0;
    bool loaded = false;
    std::vector<CZkBkZipFileRecord> rows;
    ZipSortKeys sortKeys;  // made by the open job with the rows
    uint64_t totalSize = 0;
    uint64_t totalCompressed = 0;

    // Asked through the job's prompter, kept for the window's later jobs; proven in each archive
    // (by path) where it opened an encrypted entry (RestorePassword::ProveIn).
    engine::RestorePassword password;
    // Within one job: the person chose "Saltar Todos", so the files the password does not open
    // are passed over without asking.
    bool skipPasswordRest = false;
    bool passwordExpected = false;  // viewer: some entry is encrypted; browser: the catalogue says so

    ZipExtractOptions options;
    std::string tempFolder;  // where "Ver" and "Abrir" make their private folders

    // The browser's: the catalogue read from the archive, the project, the archive index it was
    // given (shared with the program, so that a job left running past the program's end still
    // holds it) and the project's group in it.
    std::unique_ptr<CBkProjectFileList> catalogue;
    std::string projectName;
    int backupKind = 0;  // 0 one archive, 1 a chain
    std::shared_ptr<CBkArchiveIndex> archiveIndex;
    std::shared_ptr<CBkProjectArchives> group;
};

}  // namespace restore
