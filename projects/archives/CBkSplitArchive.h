#pragma once
// An archive split over removable disks, described by SHDiskSet.dat in a set folder under DISKS,
// with one part per project that the description lists. Owned by the archive index (shared, so a
// window may keep one that a scan dropped); getters take the index lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "projects/archives/ArchiveIndexLock.h"
#include "projects/config/CDiskDrive.h"

class CBkArchiveIndex;
class CBkProjectArchives;
class CBkSplitArchive;
class CIniFile;

// One project's part of a split archive: a value copied out of its split archive.
class CBkSplitDisk {
public:
    explicit CBkSplitDisk(CBkSplitArchive* splitArchive) : m_splitArchive(splitArchive) {}
    virtual ~CBkSplitDisk() = default;

    // Fills the part from one "DiskSet_%d" section; false when it names no project. Creates the
    // project's archive group in the split archive's index when there is none.
    bool Read(CIniFile& file, const std::string& section);

    std::shared_ptr<CBkProjectArchives> GetGroup() const { return m_group.lock(); }
    const std::string& GetProjectName() const { return m_projectName; }
    bool IsSaved() const { return m_saved; }
    const std::vector<int32_t>& GetFileNumbers() const { return m_fileNumbers; }
    const std::string& GetParentName() const { return m_parentName; }

private:
    CBkSplitArchive* m_splitArchive;
    std::weak_ptr<CBkProjectArchives> m_group;
    std::string m_projectName;
    bool m_saved = true;
    std::vector<int32_t> m_fileNumbers;
    std::string m_parentName;
};

class CBkSplitArchive {
public:
    // Dated the empty time, saved, no disks, no parts. With an index, the location id is that of
    // the location two folders above the set folder.
    CBkSplitArchive(CBkArchiveIndex* index, const std::string& path);
    virtual ~CBkSplitArchive() = default;
    CBkSplitArchive(const CBkSplitArchive&) = delete;
    CBkSplitArchive& operator=(const CBkSplitArchive&) = delete;

    // Fills the record and its parts from SHDiskSet.dat. A missing file: date from the set
    // folder's name, size 0, no disks, false.
    bool Read();
    void Clear();

    CBkArchiveIndex* GetIndex() const { return m_index; }
    int32_t GetLocationId() const;
    std::string GetPath() const;
    platform::Time GetDate() const;
    int64_t GetSize() const;
    bool IsSaved() const;
    void SetSaved(bool saved);
    int32_t GetDiskCount() const;
    std::vector<bool> GetDiskFlags() const;
    CDiskDrive GetDiskSettings() const;
    std::vector<CBkSplitDisk> GetParts() const;

private:
    friend class CBkArchiveIndex;

    CBkArchiveIndex* m_index;
    projects::ArchiveIndexLock m_lock;
    int32_t m_locationId = 0;
    std::string m_path;
    platform::Time m_date;
    int64_t m_size = 0;
    bool m_saved = true;
    int32_t m_diskCount = 0;
    std::vector<bool> m_diskFlags;
    CDiskDrive m_diskSettings;
    std::vector<CBkSplitDisk> m_parts;
};
