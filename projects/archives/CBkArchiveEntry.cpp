/*
 * Keeps one archive file's record in step with its group and index. The constructor splits the
 * path, reads the time from the name and takes over the group's lock; after that, methods hold
 * this lock while they touch the fields. The group is held weakly, so an entry does not keep it
 * alive, and SetSaved must find it again before it changes the index's unsaved list.
 */
#include "projects/archives/CBkArchiveEntry.h"

#include <algorithm>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"

CBkArchiveEntry::CBkArchiveEntry(const std::shared_ptr<CBkProjectArchives>& group, const std::string& path)
    : m_folder(common::GetFileDir(path)), m_name(common::GetFileNameExt(path)) {
    // The 19 characters before ".zip"; a shorter name gives what it has from its start.
    const size_t start = m_name.size() >= 23 ? m_name.size() - 23 : 0;
    // For "Docs_m07-01-2009_14#05#59.zip", 29 characters long, start is 6 and the piece is
    // "07-01-2009_14#05#59".
    m_time = projects::ParseArchiveTime(std::string_view(m_name).substr(start, 19));
    if (group) {
        m_group = group;
        m_lock = group->m_lock;
        auto hold = projects::HoldIndexLock(m_lock);
        // The folder "/bk/Docs/" loses its slash and then its last part, so the location looked up
        // is "/bk/".
        if (group->m_index)
            m_locationId = group->m_index->FindProject(common::GetFileDir(common::RemoveBackslash(m_folder)));
    }
}

bool CBkArchiveEntry::Refresh() {
    uint64_t size = 0;
    // The file is looked up before this method takes the lock, so a slow disk does not make it
    // hold up other threads.
    const bool found = common::GetFileSize64(GetPath(), &size);
    auto hold = projects::HoldIndexLock(m_lock);
    m_size = found ? static_cast<int64_t>(size) : 0;
    return found;
}

void CBkArchiveEntry::SetSaved(bool saved) {
    auto hold = projects::HoldIndexLock(m_lock);
    // Stopping when nothing changes keeps a second SetSaved(false) from listing the entry twice.
    if (m_saved == saved)
        return;
    m_saved = saved;
    const std::shared_ptr<CBkProjectArchives> group = m_group.lock();
    if (!group || !group->m_index)
        return;
    // Only an entry the group lists belongs on the unsaved list; one merely made for it does not.
    const auto& archives = group->m_archives;
    // The search also yields the group's own shared pointer, which the unsaved list then shares.
    const auto self = std::find_if(archives.begin(), archives.end(), [this](const auto& e) { return e.get() == this; });
    if (self == archives.end())
        return;
    if (saved)
        group->m_index->ForgetUnsaved(this);
    else
        group->m_index->m_unsavedArchives.push_back(*self);
}

std::shared_ptr<CBkProjectArchives> CBkArchiveEntry::GetGroup() const {
    auto hold = projects::HoldIndexLock(m_lock);
    // The returned pointer keeps the group alive after the lock is released; it is null once the
    // group is gone.
    return m_group.lock();
}

int32_t CBkArchiveEntry::GetLocationId() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_locationId;
}

std::string CBkArchiveEntry::GetFolder() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_folder;
}

std::string CBkArchiveEntry::GetName() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_name;
}

std::string CBkArchiveEntry::GetPath() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_folder + m_name;
}

platform::Time CBkArchiveEntry::GetTime() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_time;
}

int64_t CBkArchiveEntry::GetSize() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_size;
}

bool CBkArchiveEntry::IsSaved() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_saved;
}
