/*
 * Keeps one project's archives and disk sets in step with the folders on disk and with the index's
 * lists of unsaved records. A scan walks the index's locations, collects the paths in the
 * project's folder and lets SyncRecords decide what to add or drop, which comes back through Add
 * and Remove. Those two maintain the link from a record to its group as well as the lists. Public
 * operations hold the index lock throughout and call each other while holding it, so the lock has
 * to allow the same thread to take it again.
 */
#include "projects/archives/CBkProjectArchives.h"

#include <algorithm>

#include "common/PathText.h"
#include "platform/core/DirectoryReader.h"
#include "projects/archives/CBkArchiveIndex.h"

namespace {

// A real folder of that name directly in the location: a link to a folder is never followed,
// since what the index lists may later be deleted.
bool HasFolder(const std::string& location, const std::string& name) {
    platform::DirectoryReader reader;
    if (!reader.Open(location, platform::DirectoryReader::Detail::KindOnly))
        return false;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        // The first entry with exactly this name settles the answer: a plain file or a link of
        // that name counts as no folder.
        if (item.name == name)
            return item.kind == platform::DirectoryItem::Kind::Directory && !item.isLink;
    }
    return false;
}

}  // namespace

CBkProjectArchives::CBkProjectArchives(CBkArchiveIndex* index, std::string name)
    : m_index(index), m_lock(index ? index->m_lock : nullptr), m_name(std::move(name)) {}

// Records can outlive the group, so they are unlinked here and taken off the index's unsaved
// lists; a non-null index pointer must therefore still be valid at this point.
CBkProjectArchives::~CBkProjectArchives() { RemoveAll(); }

CBkProjectArchives::RecordList& CBkProjectArchives::ListOf(ArchiveRecordKind kind) {
    // Any kind other than DiskSet maps to the archives, split archives included, which is why Add
    // turns those away first.
    return kind == ArchiveRecordKind::DiskSet ? m_diskSets : m_archives;
}

const CBkProjectArchives::RecordList& CBkProjectArchives::ListOf(ArchiveRecordKind kind) const {
    return kind == ArchiveRecordKind::DiskSet ? m_diskSets : m_archives;
}

void CBkProjectArchives::Add(const std::shared_ptr<CBkArchiveRecord>& record) {
    if (!record || record->m_kind == ArchiveRecordKind::SplitArchive)
        return;
    auto hold = projects::HoldIndexLock(m_lock);
    record->m_group = weak_from_this();
    // The record takes over the group's lock, so that its getters and the group's direct access to
    // its fields exclude each other.
    record->m_lock = m_lock;
    RecordList& list = ListOf(record->m_kind);
    auto place = list.end();
    if (record->m_kind == ArchiveRecordKind::Archive) {
        const platform::Time time = record->m_time;
        // Searching for a strictly later time keeps equal times in order of arrival: with 10:00,
        // 10:00 and 11:00 listed, a new 10:00 goes third, before 11:00.
        place = std::find_if(list.begin(), list.end(), [time](const auto& r) { return r->m_time > time; });
    }
    list.insert(place, record);
    if (m_index && !record->m_saved)
        m_index->StoredList(record->m_kind).push_back(record);
}

// Pass a pointer of your own, not a reference to an element of the group's list: the erase shifts
// the elements, and the lines after it still use the record. A record that is not listed here is
// left untouched.
void CBkProjectArchives::Remove(const std::shared_ptr<CBkArchiveRecord>& record) {
    if (!record)
        return;
    auto hold = projects::HoldIndexLock(m_lock);
    RecordList& list = ListOf(record->m_kind);
    const auto found = std::find(list.begin(), list.end(), record);
    if (found == list.end())
        return;
    list.erase(found);
    if (m_index)
        m_index->ForgetStored(record.get());
    record->m_group.reset();
}

std::shared_ptr<CBkArchiveRecord> CBkProjectArchives::FindArchive(const std::string& path) const {
    auto hold = projects::HoldIndexLock(m_lock);
    const std::string name = common::GetFileNameExt(path);
    const std::string folder = common::GetFileDir(path);
    for (const auto& record : m_archives) {
        // A bare file name matches in any location, and since the list is in time order the
        // earliest such archive wins.
        if (record->GetName() == name && (folder.empty() || record->GetFolder() == folder))
            return record;
    }
    return nullptr;
}

bool CBkProjectArchives::HasUnsaved() const {
    auto hold = projects::HoldIndexLock(m_lock);
    bool unsaved = false;
    ForEachRecord([&unsaved](const auto& record) { unsaved = unsaved || !record->m_saved; });
    return unsaved;
}

void CBkProjectArchives::SetAllSaved(bool saved) {
    auto hold = projects::HoldIndexLock(m_lock);
    // SetSaved goes through the record so that the index's unsaved lists follow; it leaves the two
    // lists being walked here unchanged.
    ForEachRecord([saved](const auto& record) { record->SetSaved(saved); });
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
        // A location where the project folder is not found is passed over, so the records listed
        // for it stay as they are.
        if (HasFolder(location.Folder, m_name))
            ScanFolder(location.Id, location.Folder + m_name + "/");
    }
}

void CBkProjectArchives::ScanFolder(int32_t locationId, const std::string& folder) {
    // Any file is an archive; a real sub-folder is a disk set when its description is there.
    std::vector<std::string> archives;
    std::vector<std::string> diskSets;
    platform::DirectoryReader reader;
    if (reader.Open(folder, platform::DirectoryReader::Detail::KindOnly)) {
        platform::DirectoryItem item;
        while (reader.Next(item)) {
            if (item.kind != platform::DirectoryItem::Kind::Directory)
                archives.push_back(folder + item.name);
            else if (!item.isLink)
                diskSets.push_back(folder + item.name + "/" + projects::FormOf(ArchiveRecordKind::DiskSet).fileName);
        }
    }
    const auto change = [this](const std::shared_ptr<CBkArchiveRecord>& record, bool add) {
        add ? Add(record) : Remove(record);
    };
    // SyncRecords receives its own copy of the list, so the callback may insert into and erase
    // from the member while the copy is being walked.
    projects::SyncRecords(m_archives, ArchiveRecordKind::Archive, m_index, locationId, archives, change);
    projects::SyncRecords(m_diskSets, ArchiveRecordKind::DiskSet, m_index, locationId, diskSets, change);
}

void CBkProjectArchives::RemoveAll() {
    auto hold = projects::HoldIndexLock(m_lock);
    // Unlinks the records first and clears the lists afterwards; calling Remove in this loop would
    // erase from the vector being iterated.
    ForEachRecord([this](const auto& record) {
        if (m_index)
            m_index->ForgetStored(record.get());
        record->m_group.reset();
    });
    m_archives.clear();
    m_diskSets.clear();
}

std::string CBkProjectArchives::GetName() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_name;
}

std::vector<std::shared_ptr<CBkArchiveRecord>> CBkProjectArchives::GetArchives() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_archives;
}

std::vector<std::shared_ptr<CBkArchiveRecord>> CBkProjectArchives::GetDiskSets() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_diskSets;
}

CBkArchiveIndex* CBkProjectArchives::GetIndex() const {
    auto hold = projects::HoldIndexLock(m_lock);
    return m_index;
}
