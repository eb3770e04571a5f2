#pragma once
// One project's archive group in the archive index: the archive files of the folder
// <location><project>/ in every location, in time order, and the disk sets beside them. Created
// only by CBkArchiveIndex::GetProject. Every operation takes the index lock, so a group may be
// used from any thread; the lists are handed out as copies of shared pointers that stay valid
// whatever happens to the group afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "projects/archives/ArchiveIndexLock.h"

class CBkArchiveEntry;
class CBkArchiveIndex;
class CBkDiskSet;

class CBkProjectArchives : public std::enable_shared_from_this<CBkProjectArchives> {
public:
    CBkProjectArchives(CBkArchiveIndex* index, std::string name);
    virtual ~CBkProjectArchives();
    CBkProjectArchives(const CBkProjectArchives&) = delete;
    CBkProjectArchives& operator=(const CBkProjectArchives&) = delete;

    // Inserts the entry before the first archive with a later time (after those with the same
    // time) and, when it is unsaved, lists it on the index's unsaved archives.
    void AddArchive(const std::shared_ptr<CBkArchiveEntry>& entry);
    // Takes it off the group and the unsaved list; the entry lives on with whoever holds it.
    void RemoveArchive(const std::shared_ptr<CBkArchiveEntry>& entry);
    // The first entry with the path's file name and, when the path has a folder, that folder.
    std::shared_ptr<CBkArchiveEntry> FindArchive(const std::string& path) const;

    void AddDiskSet(const std::shared_ptr<CBkDiskSet>& diskSet);
    void RemoveDiskSet(const std::shared_ptr<CBkDiskSet>& diskSet);
    std::shared_ptr<CBkDiskSet> FindDiskSet(const std::string& path) const;

    // True when any archive or disk set is not saved.
    bool HasUnsaved() const;
    // Sets the saved flag of every archive and disk set, keeping the unsaved lists in step.
    void SetAllSaved(bool saved);
    // Looks into the project folder of one location (0: all): new files become saved entries,
    // saved entries whose file is gone are dropped, disk sets are read again.
    void Scan(int32_t locationId);
    // Takes every archive and disk set off the group and the unsaved lists.
    void RemoveAll();

    std::string GetName() const;
    // Copies of the lists, taken under the lock.
    std::vector<std::shared_ptr<CBkArchiveEntry>> GetArchives() const;
    std::vector<std::shared_ptr<CBkDiskSet>> GetDiskSets() const;
    // The index that lists the group; null once the group was taken off it.
    CBkArchiveIndex* GetIndex() const;

private:
    friend class CBkArchiveIndex;
    friend class CBkArchiveEntry;
    friend class CBkDiskSet;

    void ScanFolder(int32_t locationId, const std::string& folder);

    CBkArchiveIndex* m_index;
    projects::ArchiveIndexLock m_lock;
    std::string m_name;
    std::vector<std::shared_ptr<CBkArchiveEntry>> m_archives;
    std::vector<std::shared_ptr<CBkDiskSet>> m_diskSets;
};
