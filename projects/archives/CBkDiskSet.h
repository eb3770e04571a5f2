#pragma once
// Descriptions of archives that were written to removable disks: a disk set (DiskSet.dat in a set
// folder of a project folder) and the DiskSettings value both description files carry. The system
// reads these files and never writes them. Getters take the index lock, as for archive entries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "projects/archives/ArchiveIndexLock.h"
#include "projects/config/CDiskDrive.h"

class CBkProjectArchives;
class CIniFile;

namespace projects {

// Reads a "DiskSettings" value "drive;type;size;direct write;auto-detect off;disabled" into the
// record: "?" for an empty drive, 0 for a missing number, the size as a 64-bit number. False, and
// the record unchanged, for an empty value.
bool ReadDiskSettings(CIniFile& file, const std::string& section, const std::string& key, CDiskDrive& drive);

// A disk or part count read from a description file, kept within 0..65535: a damaged count must
// not make a reader reserve gigabytes.
int32_t BoundedCount(int32_t count);

}  // namespace projects

class CBkDiskSet : public std::enable_shared_from_this<CBkDiskSet> {
public:
    // Dated the empty time, saved, no disks. With a group, the location id is that of the location
    // two folders above the set folder.
    CBkDiskSet(const std::shared_ptr<CBkProjectArchives>& group, const std::string& path);
    virtual ~CBkDiskSet() = default;
    CBkDiskSet(const CBkDiskSet&) = delete;
    CBkDiskSet& operator=(const CBkDiskSet&) = delete;

    // Fills the record from its DiskSet.dat (the saved flag from the file too, the unsaved list
    // untouched). A missing file: date from the set folder's name, size 0, no disks, false.
    bool Read();

    std::shared_ptr<CBkProjectArchives> GetGroup() const;
    int32_t GetLocationId() const;
    std::string GetPath() const;
    platform::Time GetDate() const;
    int64_t GetSize() const;
    bool IsSaved() const;
    std::string GetParentName() const;
    int32_t GetDiskCount() const;
    std::vector<bool> GetDiskFlags() const;
    CDiskDrive GetDiskSettings() const;

private:
    friend class CBkProjectArchives;
    friend class CBkArchiveIndex;

    std::weak_ptr<CBkProjectArchives> m_group;
    projects::ArchiveIndexLock m_lock;
    int32_t m_locationId = 0;
    std::string m_path;
    platform::Time m_date;
    int64_t m_size = 0;
    bool m_saved = true;
    std::string m_parentName;
    int32_t m_diskCount = 0;
    std::vector<bool> m_diskFlags;
    CDiskDrive m_diskSettings;
};
