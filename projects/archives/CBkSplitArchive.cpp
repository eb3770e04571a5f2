/*
 * Reads the description of an archive split over disks, together with the part each listed project
 * has in it. The archive's Read drops the old parts, loads the general values and then builds one
 * part per section, and each part looks up or creates its project's group through the archive's
 * index. Reading can therefore change the index as well as this object, and it does so under the
 * index lock. Results are handed out as copies.
 */
#include "projects/archives/CBkSplitArchive.h"

#include <algorithm>

#include "common/CIniFile.h"
#include "common/FilesFolders.h"
#include "common/SizeDateText.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkDiskSet.h"

bool CBkSplitDisk::Read(CIniFile& file, const std::string& section) {
    m_parentName = file.GetString(section, "ParentName", "");
    m_projectName = file.GetString(section, "ProjectName", "");
    // A section without a project name is rejected before the index is asked, so no group with an
    // empty name gets created.
    if (m_projectName.empty())
        return false;
    if (m_splitArchive && m_splitArchive->GetIndex())
        m_group = m_splitArchive->GetIndex()->GetProject(m_projectName, true);
    m_saved = file.GetBool(section, "flSaved", true);
    // The list is sized from the bounded count, and a File_ key that is absent leaves a 0 in its
    // place, so positions still match the key numbers.
    m_fileNumbers.assign(static_cast<size_t>(projects::BoundedCount(file.GetInt(section, "FilesCount", 0))), 0);
    for (size_t i = 0; i < m_fileNumbers.size(); ++i)
        m_fileNumbers[i] = file.GetInt(section, "File_" + std::to_string(i), 0);
    return true;
}

CBkSplitArchive::CBkSplitArchive(CBkArchiveIndex* index, const std::string& path)
    : m_index(index), m_path(path), m_date(platform::Time::Empty()) {
    if (index) {
        m_lock = index->m_lock;
        m_locationId = index->FindProject(projects::SetLocationFolder(path));
    }
}

bool CBkSplitArchive::Read() {
    auto hold = projects::HoldIndexLock(m_lock);
    // Parts are appended below, so without this a second Read of a three-part archive would list
    // six. It comes before the file checks, so a failed read leaves no parts either.
    Clear();
    if (!common::FileExists(m_path)) {
        m_date = projects::SetFolderTime(m_path);
        m_size = 0;
        m_diskCount = 0;
        m_diskFlags.clear();
        return false;
    }
    CIniFile file(m_path, true);
    // Stops before the defaults could overwrite what is known: the date, size, saved flag and disk
    // values remain from before.
    if (file.GetLoadStatus() == CIniFile::LoadStatus::CannotOpen)
        return false;
    const char* general = "General";
    m_date = common::ParseDateTime(file.GetString(general, "Date", ""));
    m_size = file.GetInt64(general, "Size", 0);
    m_saved = file.GetBool(general, "flSaved", true);
    m_diskCount = file.GetInt(general, "DisksAmount", 0);
    m_diskFlags.assign(static_cast<size_t>(projects::BoundedCount(m_diskCount)), true);
    // Unlike a disk set, which keeps these flags in General under File_, a split archive has them
    // in a section of their own.
    for (size_t i = 0; i < m_diskFlags.size(); ++i)
        m_diskFlags[i] = file.GetBool("Disks", "Disk_" + std::to_string(i), true);
    projects::ReadDiskSettings(file, general, "DiskSettings", m_diskSettings);
    const int32_t parts = projects::BoundedCount(file.GetInt(general, "DiskSetsAmount", 0));
    for (int32_t i = 0; i < parts; ++i) {
        CBkSplitDisk part(this);
        // Rejected sections leave no gap: with three sections of which DiskSet_1 names no project,
        // DiskSet_2 ends up at index 1. A position in the list is therefore not a section number.
        if (part.Read(file, "DiskSet_" + std::to_string(i)))
            m_parts.push_back(std::move(part));
    }
    return true;
}

void CBkSplitArchive::Clear() {
    auto hold = projects::HoldIndexLock(m_lock);
    m_parts.clear();
}

int32_t CBkSplitArchive::GetLocationId() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_locationId;
}

std::string CBkSplitArchive::GetPath() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_path;
}

platform::Time CBkSplitArchive::GetDate() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_date;
}

int64_t CBkSplitArchive::GetSize() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_size;
}

bool CBkSplitArchive::IsSaved() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_saved;
}

// Changes only the flag in memory; neither an unsaved list nor the description file is touched.
void CBkSplitArchive::SetSaved(bool saved) {
    auto hold = projects::HoldIndexLock(m_lock);
    m_saved = saved;
}

int32_t CBkSplitArchive::GetDiskCount() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_diskCount;
}

std::vector<bool> CBkSplitArchive::GetDiskFlags() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_diskFlags;
}

CDiskDrive CBkSplitArchive::GetDiskSettings() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_diskSettings;
}

std::vector<CBkSplitDisk> CBkSplitArchive::GetParts() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_parts;
}
