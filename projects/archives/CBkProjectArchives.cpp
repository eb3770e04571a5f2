#include "projects/archives/CBkProjectArchives.h"

#include <algorithm>

#include "common/PathText.h"
#include "platform/core/DirectoryReader.h"
#include "projects/archives/CBkArchiveEntry.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkDiskSet.h"

namespace {

template <class T>
void Erase(std::vector<std::shared_ptr<T>>& list, const T* item) {
    list.erase(std::remove_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; }), list.end());
}

// A real folder of that name directly in the location: a link to a folder is never followed,
// since what the index lists may later be deleted.
bool HasFolder(const std::string& location, const std::string& name) {
    platform::DirectoryReader reader;
    if (!reader.Open(location, platform::DirectoryReader::Detail::KindOnly))
        return false;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        if (item.name == name)
            return item.kind == platform::DirectoryItem::Kind::Directory && !item.isLink;
    }
    return false;
}

}  // namespace

CBkProjectArchives::CBkProjectArchives(CBkArchiveIndex* index, std::string name)
    : m_index(index), m_lock(index ? index->m_lock : nullptr), m_name(std::move(name)) {}

CBkProjectArchives::~CBkProjectArchives() { RemoveAll(); }

void CBkProjectArchives::AddArchive(const std::shared_ptr<CBkArchiveEntry>& entry) {
    if (!entry)
        return;
    auto hold = projects::HoldIndexLock(m_lock);
    entry->m_group = weak_from_this();
    entry->m_lock = m_lock;
    const platform::Time time = entry->m_time;
    const auto later = std::find_if(m_archives.begin(), m_archives.end(),
                                    [time](const auto& e) { return e->m_time > time; });
    m_archives.insert(later, entry);
    if (m_index && !entry->m_saved)
        m_index->m_unsavedArchives.push_back(entry);
}

void CBkProjectArchives::RemoveArchive(const std::shared_ptr<CBkArchiveEntry>& entry) {
    if (!entry)
        return;
    auto hold = projects::HoldIndexLock(m_lock);
    const auto found = std::find(m_archives.begin(), m_archives.end(), entry);
    if (found == m_archives.end())
        return;
    m_archives.erase(found);
    if (m_index)
        m_index->ForgetUnsaved(entry.get());
    entry->m_group.reset();
}

std::shared_ptr<CBkArchiveEntry> CBkProjectArchives::FindArchive(const std::string& path) const {
    auto hold = projects::HoldIndexLock(m_lock);
    const std::string name = common::GetFileNameExt(path);
    const std::string folder = common::GetFileDir(path);
    for (const auto& entry : m_archives) {
        if (entry->m_name == name && (folder.empty() || entry->m_folder == folder))
            return entry;
    }
    return nullptr;
}

void CBkProjectArchives::AddDiskSet(const std::shared_ptr<CBkDiskSet>& diskSet) {
    if (!diskSet)
        return;
    auto hold = projects::HoldIndexLock(m_lock);
    diskSet->m_group = weak_from_this();
    diskSet->m_lock = m_lock;
    m_diskSets.push_back(diskSet);
    if (m_index && !diskSet->m_saved)
        m_index->m_unsavedDiskSets.push_back(diskSet);
}

void CBkProjectArchives::RemoveDiskSet(const std::shared_ptr<CBkDiskSet>& diskSet) {
    if (!diskSet)
        return;
    auto hold = projects::HoldIndexLock(m_lock);
    const auto found = std::find(m_diskSets.begin(), m_diskSets.end(), diskSet);
    if (found == m_diskSets.end())
        return;
    m_diskSets.erase(found);
    if (m_index)
        m_index->ForgetUnsaved(diskSet.get());
    diskSet->m_group.reset();
}

std::shared_ptr<CBkDiskSet> CBkProjectArchives::FindDiskSet(const std::string& path) const {
    auto hold = projects::HoldIndexLock(m_lock);
    for (const auto& diskSet : m_diskSets) {
        if (diskSet->m_path == path)
            return diskSet;
    }
    return nullptr;
}

bool CBkProjectArchives::HasUnsaved() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return std::any_of(m_archives.begin(), m_archives.end(), [](const auto& e) { return !e->m_saved; }) ||
           std::any_of(m_diskSets.begin(), m_diskSets.end(), [](const auto& d) { return !d->m_saved; });
}

void CBkProjectArchives::SetAllSaved(bool saved) {
    auto hold = projects::HoldIndexLock(m_lock);
    for (const auto& entry : m_archives)
        entry->SetSaved(saved);
    for (const auto& diskSet : m_diskSets) {
        if (diskSet->m_saved == saved)
            continue;
        diskSet->m_saved = saved;
        if (!m_index)
            continue;
        if (saved)
            m_index->ForgetUnsaved(diskSet.get());
        else
            m_index->m_unsavedDiskSets.push_back(diskSet);
    }
}

void CBkProjectArchives::Scan(int32_t locationId) {
    auto hold = projects::HoldIndexLock(m_lock);
    if (!m_index)
        return;
    std::vector<CBkFolderLocation> locations;
    m_index->GetLocations(locations);
    for (const CBkFolderLocation& location : locations) {
        if (locationId != 0 && locationId != location.Id)
            continue;
        if (HasFolder(location.Folder, m_name))
            ScanFolder(location.Id, location.Folder + m_name + "/");
    }
}

void CBkProjectArchives::ScanFolder(int32_t locationId, const std::string& folder) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    platform::DirectoryReader reader;
    if (reader.Open(folder, platform::DirectoryReader::Detail::KindOnly)) {
        platform::DirectoryItem item;
        while (reader.Next(item)) {
            if (item.kind == platform::DirectoryItem::Kind::Directory) {
                if (!item.isLink)
                    folders.push_back(item.name);
            } else {
                files.push_back(item.name);
            }
        }
    }
    const std::shared_ptr<CBkProjectArchives> self = shared_from_this();

    std::vector<std::shared_ptr<CBkArchiveEntry>> unseen = m_archives;
    for (const std::string& name : files) {
        const std::string path = folder + name;
        if (std::shared_ptr<CBkArchiveEntry> known = FindArchive(path)) {
            Erase(unseen, known.get());
            known->Refresh();
            continue;
        }
        auto entry = std::make_shared<CBkArchiveEntry>(self, path);
        if (entry->Refresh())
            AddArchive(entry);
    }
    for (const auto& entry : unseen) {
        if (entry->m_locationId == locationId && entry->m_saved)
            RemoveArchive(entry);
    }

    std::vector<std::shared_ptr<CBkDiskSet>> unseenSets = m_diskSets;
    for (const std::string& name : folders) {
        const std::string path = folder + name + "/DiskSet.dat";
        if (std::shared_ptr<CBkDiskSet> known = FindDiskSet(path)) {
            Erase(unseenSets, known.get());
            known->Read();
            continue;
        }
        auto diskSet = std::make_shared<CBkDiskSet>(self, path);
        if (diskSet->Read())
            AddDiskSet(diskSet);
    }
    for (const auto& diskSet : unseenSets) {
        if (diskSet->m_locationId == locationId && diskSet->m_saved)
            RemoveDiskSet(diskSet);
    }
}

void CBkProjectArchives::RemoveAll() {
    auto hold = projects::HoldIndexLock(m_lock);
    for (const auto& entry : m_archives) {
        if (m_index)
            m_index->ForgetUnsaved(entry.get());
        entry->m_group.reset();
    }
    for (const auto& diskSet : m_diskSets) {
        if (m_index)
            m_index->ForgetUnsaved(diskSet.get());
        diskSet->m_group.reset();
    }
    m_archives.clear();
    m_diskSets.clear();
}

std::string CBkProjectArchives::GetName() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_name;
}

std::vector<std::shared_ptr<CBkArchiveEntry>> CBkProjectArchives::GetArchives() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_archives;
}

std::vector<std::shared_ptr<CBkDiskSet>> CBkProjectArchives::GetDiskSets() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_diskSets;
}

CBkArchiveIndex* CBkProjectArchives::GetIndex() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_index;
}
