/*
 * Loads the description of a backup written to removable disks and hands out copies of its fields.
 * The constructor ties the object to a project group and shares that group's lock; Read then fills
 * the fields from the INI file and may be called again to refresh them. A getter takes the same
 * lock, so it waits for a running Read, but two getter calls in a row may still fall on either
 * side of one. The helpers at the top also serve the split archive reader.
 */
#include "projects/archives/CBkDiskSet.h"

#include <algorithm>

#include "common/CIniFile.h"
#include "common/FilesFolders.h"
#include "common/SizeDateText.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"

namespace projects {

bool ReadDiskSettings(CIniFile& file, const std::string& section, const std::string& key, CDiskDrive& drive) {
    const std::string value = file.GetString(section, key, "");
    if (value.empty())
        return false;
    // The configuration's own reader: a mount point holding ";" survives, and the size is 64-bit
    // (a DVD's 4.7 GB does not fit 32 bits).
    drive = CDiskDrive::FromText(value);
    return true;
}

// For example -5 becomes 0 and 70000 becomes 65535, so callers can cast the result to size_t
// without a negative count turning into a huge one.
int32_t BoundedCount(int32_t count) { return std::clamp<int32_t>(count, 0, 65535); }

}  // namespace projects

CBkDiskSet::CBkDiskSet(const std::shared_ptr<CBkProjectArchives>& group, const std::string& path)
    : m_path(path), m_date(platform::Time::Empty()) {
    if (group) {
        m_group = group;
        m_lock = group->m_lock;
        // The lock must be taken before the group's index pointer is read, since that pointer is
        // shared state; without an index the location id stays 0.
        auto hold = projects::HoldIndexLock(m_lock);
        if (group->m_index)
            m_locationId = group->m_index->FindProject(projects::SetLocationFolder(path));
    }
}

bool CBkDiskSet::Read() {
    auto hold = projects::HoldIndexLock(m_lock);
    if (!common::FileExists(m_path)) {
        // Only the date, size and disks are reset here; the saved flag, parent name and disk
        // settings keep their earlier values.
        m_date = projects::SetFolderTime(m_path);
        m_size = 0;
        m_diskCount = 0;
        m_diskFlags.clear();
        return false;
    }
    CIniFile file(m_path, true);
    const char* general = "General";
    m_date = common::ParseDateTime(file.GetString(general, "Date", ""));
    m_size = file.GetInt64(general, "Size", 0);
    m_saved = file.GetBool(general, "flSaved", true);
    m_parentName = file.GetString(general, "ParentName", "");
    m_diskCount = file.GetInt(general, "DisksAmount", 0);
    // A count of 3 gives three flags, read from File_0 to File_2; a key that is absent leaves its
    // flag true.
    m_diskFlags.assign(static_cast<size_t>(projects::BoundedCount(m_diskCount)), true);
    for (size_t i = 0; i < m_diskFlags.size(); ++i)
        m_diskFlags[i] = file.GetBool(general, "File_" + std::to_string(i), true);
    // The result is not needed: when the value is empty, the settings simply stay as they were.
    projects::ReadDiskSettings(file, general, "DiskSettings", m_diskSettings);
    return true;
}

std::shared_ptr<CBkProjectArchives> CBkDiskSet::GetGroup() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_group.lock();
}

int32_t CBkDiskSet::GetLocationId() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_locationId;
}

std::string CBkDiskSet::GetPath() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_path;
}

platform::Time CBkDiskSet::GetDate() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_date;
}

int64_t CBkDiskSet::GetSize() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_size;
}

bool CBkDiskSet::IsSaved() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_saved;
}

std::string CBkDiskSet::GetParentName() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_parentName;
}

int32_t CBkDiskSet::GetDiskCount() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_diskCount;
}

std::vector<bool> CBkDiskSet::GetDiskFlags() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_diskFlags;
}

CDiskDrive CBkDiskSet::GetDiskSettings() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_diskSettings;
}
