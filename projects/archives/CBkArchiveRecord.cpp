/*
 * Describes one stored archive of whichever kind and reads its details from disk. What sets the
 * kinds apart lies in the table behind FormOf, which the index consults as well when it loads and
 * saves. The constructor settles path, location and lock; Refresh then fills in the rest, either
 * the size of a plain archive or, through ReadDescription, the content of a description file with
 * the parts of a split archive. SyncRecords relies on Refresh to decide which paths on disk become
 * records. SetSaved keeps a record's flag and the index's unsaved list in step.
 */
#include "projects/archives/CBkArchiveRecord.h"

#include <algorithm>

#include "common/CIniFile.h"
#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SizeDateText.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"

namespace projects {

const ArchiveRecordForm& FormOf(ArchiveRecordKind kind) {
    // The rows are picked by the numeric value of the kind, so their order must follow the
    // enumeration. The section and prefix texts are the format of BkFiles.lst: with another
    // spelling, the lists in existing files would read as empty. The numbers 2 and 3 count the
    // parts below the location: "DISKS/s1/SHDiskSet.dat" has three.
    static const ArchiveRecordForm forms[kArchiveRecordKinds] = {
        {"WholeArhives", "Ar_", nullptr, nullptr, 2, nullptr, nullptr, false, &ArchiveDisplayName,
         "archive dropped, not in a project folder of a backup location: "},
        {"DiskSets", "Ds_", "DiskSet.dat", nullptr, 3, "General", "File_", false, &DiskSetProjectName,
         "disk set dropped, not in a project folder of a backup location: "},
        {"SplitArhives", "Sp_", "SHDiskSet.dat", "DISKS", 3, "Disks", "Disk_", true, nullptr,
         "split archive dropped, not in the DISKS folder of a backup location: "},
    };
    return forms[static_cast<size_t>(kind)];
}

bool ReadDiskSettings(CIniFile& file, const std::string& section, const std::string& key, CDiskDrive& drive) {
    const std::string value = file.GetString(section, key, "");
    // Without an entry the drive keeps the value it had; it is not reset.
    if (value.empty())
        return false;
    // The configuration's own reader: a mount point holding ";" survives, and the size is 64-bit
    // (a DVD's 4.7 GB does not fit 32 bits).
    drive = CDiskDrive::FromText(value);
    return true;
}

// Keeps a number read from a file usable as a size or loop limit: -5 gives 0 and 70000 gives
// 65535.
int32_t BoundedCount(int32_t count) { return std::clamp<int32_t>(count, 0, 65535); }

void SyncRecords(ArchiveRecordList listed, ArchiveRecordKind kind, CBkArchiveIndex* index, int32_t locationId,
                 const std::vector<std::string>& paths,
                 const std::function<void(const std::shared_ptr<CBkArchiveRecord>&, bool add)>& change) {
    for (const std::string& path : paths) {
        // The list is this function's own copy. Each match is struck off it, so what remains after
        // the loop was not found on disk. Paths must not repeat: a second occurrence would no
        // longer match and would make a second record.
        const auto known = std::find_if(listed.begin(), listed.end(), [&path](const auto& r) { return r->GetPath() == path; });
        if (known != listed.end()) {
            (*known)->Refresh();
            listed.erase(known);
            continue;
        }
        auto record = std::make_shared<CBkArchiveRecord>(kind, index, path);
        if (record->Refresh())
            change(record, true);
    }
    for (const auto& record : listed) {
        // Unsaved records stay even when the scan did not meet them, and so do those of other
        // locations, which this scan did not visit.
        if (record->GetLocationId() == locationId && record->IsSaved())
            change(record, false);
    }
}

}  // namespace projects

bool CBkSplitDisk::Read(CIniFile& file, const std::string& section, CBkArchiveIndex* index) {
    m_parentName = file.GetString(section, "ParentName", "");
    m_projectName = file.GetString(section, "ProjectName", "");
    // A part without a project name is no part: the caller drops it, and no group is created for
    // it.
    if (m_projectName.empty())
        return false;
    // Creates the project's group in the index when there is none, so reading a split archive can
    // add empty groups. GetProject takes the index lock, which Refresh already holds; this works
    // because the lock is re-entrant.
    if (index)
        m_group = index->GetProject(m_projectName, true);
    m_saved = file.GetBool(section, "flSaved", true);
    m_fileNumbers.assign(static_cast<size_t>(projects::BoundedCount(file.GetInt(section, "FilesCount", 0))), 0);
    for (size_t i = 0; i < m_fileNumbers.size(); ++i)
        m_fileNumbers[i] = file.GetInt(section, "File_" + std::to_string(i), 0);
    return true;
}

// Only kinds that read parts keep the index pointer, since only their parts look up groups.
// Without an index the record gets neither the shared lock nor a location from here.
CBkArchiveRecord::CBkArchiveRecord(ArchiveRecordKind kind, CBkArchiveIndex* index, const std::string& path)
    : m_kind(kind),
      m_index(projects::FormOf(kind).readsParts ? index : nullptr),
      m_path(path),
      m_time(platform::Time::Empty()) {
    const projects::ArchiveRecordForm& form = projects::FormOf(kind);
    if (!form.fileName) {
        // The 19 characters before ".zip"; a shorter name gives what it has from its start.
        const std::string name = common::GetFileNameExt(path);
        // 23 is 19 plus the 4 characters of ".zip": a name of 30 characters is read from 7 up to
        // 25.
        const size_t start = name.size() >= 23 ? name.size() - 23 : 0;
        m_time = projects::ParseArchiveTime(std::string_view(name).substr(start, 19));
    }
    if (index) {
        m_lock = index->m_lock;
        // Looked up once, against the locations known at this moment; 0 means that the path lies
        // in none of them.
        m_locationId = index->FindProject(projects::LocationFolder(path, form.partsBelowLocation));
    }
}

bool CBkArchiveRecord::Refresh() {
    if (projects::FormOf(m_kind).fileName) {
        // Held through the whole read, because ReadDescription replaces the parts and flags step
        // by step and a getter must not see them half done.
        auto hold = projects::HoldIndexLock(m_lock);
        return ReadDescription();
    }
    uint64_t size = 0;
    // The file is queried without the lock, which is taken only to store the result, so a slow
    // disk does not hold up other threads here unless the caller has the lock already.
    const bool found = common::GetFileSize64(GetPath(), &size);
    auto hold = projects::HoldIndexLock(m_lock);
    m_size = found ? static_cast<int64_t>(size) : 0;
    return found;
}

// The caller must hold the index lock. A missing file resets time, size and disk data, while one
// that exists but cannot be opened leaves them as they were; in both cases the parts are gone and
// the result is false.
bool CBkArchiveRecord::ReadDescription() {
    const projects::ArchiveRecordForm& form = projects::FormOf(m_kind);
    m_parts.clear();
    if (!common::FileExists(m_path)) {
        m_time = projects::SetFolderTime(m_path);
        m_size = 0;
        m_diskCount = 0;
        m_diskFlags.clear();
        return false;
    }
    CIniFile file(m_path, true);
    if (file.GetLoadStatus() == CIniFile::LoadStatus::CannotOpen)
        return false;
    const char* general = "General";
    m_time = common::ParseDateTime(file.GetString(general, "Date", ""));
    m_size = file.GetInt64(general, "Size", 0);
    m_saved = file.GetBool(general, "flSaved", true);
    m_parentName = file.GetString(general, "ParentName", "");
    m_diskCount = file.GetInt(general, "DisksAmount", 0);
    // The flags are bounded, m_diskCount is not: with a DisksAmount of 70000 there are 65535
    // flags. Loops over the flags must go by their own size. A disk without an entry counts as
    // true.
    m_diskFlags.assign(static_cast<size_t>(projects::BoundedCount(m_diskCount)), true);
    for (size_t i = 0; i < m_diskFlags.size(); ++i)
        m_diskFlags[i] = file.GetBool(form.flagSection, form.flagPrefix + std::to_string(i), true);
    projects::ReadDiskSettings(file, general, "DiskSettings", m_diskSettings);
    if (form.readsParts) {
        const int32_t parts = projects::BoundedCount(file.GetInt(general, "DiskSetsAmount", 0));
        for (int32_t i = 0; i < parts; ++i) {
            CBkSplitDisk part;
            // Parts that cannot be read are left out, so m_parts may be shorter than
            // DiskSetsAmount and its positions need not match the section numbers.
            if (part.Read(file, "DiskSet_" + std::to_string(i), m_index))
                m_parts.push_back(std::move(part));
        }
    }
    return true;
}

void CBkArchiveRecord::SetSaved(bool saved) {
    auto hold = projects::HoldIndexLock(m_lock);
    // Stops a second call with the same value from listing the record twice as unsaved.
    if (m_saved == saved)
        return;
    m_saved = saved;
    const std::shared_ptr<CBkProjectArchives> group = m_group.lock();
    // The group may be gone already, or taken off the index by RemoveProject or Clear; then only
    // the flag changes.
    if (!group || !group->m_index)
        return;
    // Only a record the group lists belongs on the unsaved list; one merely made for it does not.
    const auto& listed = group->ListOf(m_kind);
    // The search also yields the shared pointer that owns this record, which the unsaved list
    // needs and which cannot be made from this.
    const auto self = std::find_if(listed.begin(), listed.end(), [this](const auto& r) { return r.get() == this; });
    if (self == listed.end())
        return;
    if (saved)
        group->m_index->ForgetStored(this);
    else
        group->m_index->StoredList(m_kind).push_back(*self);
}

// Returns a text of its own, which stays valid after the lock is released.
std::string CBkArchiveRecord::GetFolder() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return common::GetFileDir(m_path);
}

std::string CBkArchiveRecord::GetName() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return common::GetFileNameExt(m_path);
}
