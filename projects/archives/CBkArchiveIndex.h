#pragma once
// The archive index: every backup-folder location, per project the archives and disk sets found
// in its folders, and the split archives under DISKS. BkFiles.lst in the current backup folder
// keeps the locations, the unsaved archives and disk sets and all split archives; a scan finds the
// rest again.
//
// Threads: the window thread, every backup run (AddArchive, Save) and the restore and browser
// workers use one index. Every operation takes the index lock (re-entrant), the records' getters
// too, and the lists are only handed out as copies of shared pointers taken under it: a window
// keeps what it shows even when a scan drops it. Lock order: the configuration's lock may be held
// when the index lock is taken (ChangeLocation from the configuration sheet), never the other way
// round, except in Load at start-up before any other thread runs.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "projects/archives/ArchiveIndexLock.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkFolderLocation.h"

class CBkProjectArchives;
class CLogFile;
class CZkBkConfig;

class CBkArchiveIndex {
public:
    static constexpr const char* kFileName = "BkFiles.lst";

    // The configuration (not owned) gives the backup folder and the temporary-folder settings;
    // `log`, when given, receives the warnings too (see TakeWarnings).
    explicit CBkArchiveIndex(CZkBkConfig* configuration, CLogFile* log = nullptr);
    virtual ~CBkArchiveIndex();
    CBkArchiveIndex(const CBkArchiveIndex&) = delete;
    CBkArchiveIndex& operator=(const CBkArchiveIndex&) = delete;

    // Rebuilds the index from the configuration's backup folder (set to ProgramHome/Backup/ when
    // empty) and its BkFiles.lst. Files that no longer exist are dropped; so is every location
    // that is not an absolute folder without "." or ".." parts, and every path that does not lie
    // where its kind belongs inside a listed location (each with a warning). False when
    // the file is missing or cannot be read; a file there that cannot be read or holds no index is
    // renamed to "BkFiles.lst.damaged" (".1", ".2"... when taken), with a warning, so that no save
    // writes over it.
    bool Load();
    // Writes BkFiles.lst in the current folder, replacing the old file only once the new one is
    // whole. False (GetError) when it could not be written.
    bool Save();
    // A new unsaved archive of the project; false when the file is not found. An entry a scan made
    // for the same file already is marked unsaved instead of listed twice.
    bool AddArchive(const std::string& projectName, const std::string& path);
    // The group of that project name (exact compare: project folders are case-sensitive names);
    // with `create`, a new empty group appended when there is none.
    std::shared_ptr<CBkProjectArchives> GetProject(const std::string& name, bool create);
    // Takes the group off the index (it lives on with its holders). A group with unsaved items
    // stays unless `force`; forced, its unsaved items leave the unsaved lists.
    bool RemoveProject(const std::shared_ptr<CBkProjectArchives>& group, bool force);
    // The id of the location with that folder (a trailing '/' optional); 0 when none.
    int32_t FindProject(const std::string& folder) const;
    // Makes another folder the current location, creating it (one level) when missing. The new
    // BkFiles.lst is written first; only then is the old one deleted, and the old location dropped
    // when its folder is left empty. False, with nothing changed, for an empty text, a folder that
    // cannot be created or a BkFiles.lst that cannot be written there.
    bool ChangeLocation(const std::string& folder);
    // Empties the program's own temporary folders ("$QuentoBackup" in the system temporary folder,
    // in the chosen folder and in every location's Temp folder) and removes those the
    // configuration does not select. Nothing else: no link is followed, no other file system
    // entered. False when anything could not be removed (each failure is a warning).
    bool ClearTemp();
    // Scans locations for archives: 0 all, -1 the current one, else the one with that id. Without
    // `force`, a location is scanned once per Load.
    void Refresh(int32_t locationId, bool force);
    void Rescan(int32_t locationId, bool force);

    std::string GetFolder() const;
    int32_t GetCurrentLocationId() const;
    void GetLocations(std::vector<CBkFolderLocation>& locations) const;

    std::shared_ptr<CBkArchiveRecord> FindSplitArchive(const std::string& path) const;
    void AddSplitArchive(const std::shared_ptr<CBkArchiveRecord>& splitArchive);
    void RemoveSplitArchive(const std::shared_ptr<CBkArchiveRecord>& splitArchive);
    void Clear();

    // Copies of the lists, taken under the lock.
    std::vector<std::shared_ptr<CBkProjectArchives>> GetGroups() const;
    std::vector<std::shared_ptr<CBkArchiveRecord>> GetUnsavedArchives() const;
    std::vector<std::shared_ptr<CBkArchiveRecord>> GetUnsavedDiskSets() const;
    std::vector<std::shared_ptr<CBkArchiveRecord>> GetSplitArchives() const;

    // The lock itself, for a caller that must make several calls as one step (remove archives,
    // then save).
    std::recursive_mutex& GetLock() const { return *m_lock; }
    // The last failure of Load, Save or ChangeLocation (a copy: another thread may fail next).
    platform::Error GetError() const;
    // What Load dropped and ClearTemp could not remove since the last call, for the log.
    std::vector<std::string> TakeWarnings();

private:
    friend class CBkProjectArchives;
    friend class CBkArchiveRecord;

    bool SaveLocked();
    void Warn(const std::string& text);
    void KeepAside(const std::string& path);
    void LoadLocations(class CIniFile& file);
    void LoadPaths(class CIniFile& file);
    bool ClearTempFolder(const std::string& folder, bool removeFolder);
    // What BkFiles.lst lists of a kind: the unsaved archives, the unsaved disk sets, every split
    // archive.
    std::vector<std::shared_ptr<CBkArchiveRecord>>& StoredList(ArchiveRecordKind kind);
    std::vector<std::shared_ptr<CBkArchiveRecord>> CopyOfStored(ArchiveRecordKind kind) const;
    void ForgetStored(const CBkArchiveRecord* record);

    projects::ArchiveIndexLock m_lock;
    CZkBkConfig* m_configuration;
    CLogFile* m_log;
    std::vector<std::shared_ptr<CBkProjectArchives>> m_groups;
    std::vector<std::shared_ptr<CBkArchiveRecord>> m_stored[kArchiveRecordKinds];
    std::vector<CBkFolderLocation> m_locations;
    int32_t m_currentLocationId = 0;
    std::string m_folder;
    platform::Error m_error;
    std::vector<std::string> m_warnings;
};
