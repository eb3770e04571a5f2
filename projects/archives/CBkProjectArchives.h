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
#include "projects/archives/CBkArchiveRecord.h"

class CBkArchiveIndex;

class CBkProjectArchives : public std::enable_shared_from_this<CBkProjectArchives> {
public:
    CBkProjectArchives(CBkArchiveIndex* index, std::string name);
    virtual ~CBkProjectArchives();
    CBkProjectArchives(const CBkProjectArchives&) = delete;
    CBkProjectArchives& operator=(const CBkProjectArchives&) = delete;

    // Lists an archive or disk set (a split archive belongs to the index, not to a group) and,
    // when it is unsaved, puts it on the index's unsaved list of its kind. An archive goes before
    // the first archive with a later time (after those with the same time), a disk set last.
    // (CBkProjectArchives::AddArchive and AddDiskSet in one.)
    void Add(const std::shared_ptr<CBkArchiveRecord>& record);
    // Takes it off the group and the unsaved list; the record lives on with whoever holds it.
    // (CBkProjectArchives::RemoveArchive and RemoveDiskSet in one.)
    void Remove(const std::shared_ptr<CBkArchiveRecord>& record);
    // The first archive with the path's file name and, when the path has a folder, that folder.
    std::shared_ptr<CBkArchiveRecord> FindArchive(const std::string& path) const;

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
    std::vector<std::shared_ptr<CBkArchiveRecord>> GetArchives() const;
    std::vector<std::shared_ptr<CBkArchiveRecord>> GetDiskSets() const;
    // The index that lists the group; null once the group was taken off it.
    CBkArchiveIndex* GetIndex() const;

private:
    friend class CBkArchiveIndex;
    friend class CBkArchiveRecord;

    using RecordList = std::vector<std::shared_ptr<CBkArchiveRecord>>;

    // The group's list of the kind (archives or disk sets).
    RecordList& ListOf(ArchiveRecordKind kind);
    const RecordList& ListOf(ArchiveRecordKind kind) const;
    void ScanFolder(int32_t locationId, const std::string& folder);
    // Each record of both lists, as one.
    template <class Visit>
    void ForEachRecord(Visit visit) const {
        for (const RecordList* list : {&m_archives, &m_diskSets})
            for (const auto& record : *list)
                visit(record);
    }

    CBkArchiveIndex* m_index;
    projects::ArchiveIndexLock m_lock;
    std::string m_name;
    RecordList m_archives;
    RecordList m_diskSets;
};
