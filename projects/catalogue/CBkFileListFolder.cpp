#include "projects/catalogue/CBkFileListFolder.h"

#include <climits>
#include <zlib.h>

#include "common/CZkProgressSink.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/filetypes/FileMask.h"

CBkFileListFolder::CBkFileListFolder() = default;

CBkFileListFolder::CBkFileListFolder(CBkProjectFileList* owner, std::string path, uint32_t id)
    : Path(std::move(path)), Id(id), m_owner(owner) {}

CBkFileListFolder::~CBkFileListFolder() { Clear(); }

CZkProgressSink* CBkFileListFolder::GetSink() const { return m_owner ? m_owner->GetSink() : m_sink; }

bool CBkFileListFolder::Cancelled() const { return common::PollCancel(GetSink()); }

void CBkFileListFolder::Clear() {
    Names.clear();
    Entries.clear();
    ClearIndex();
}

std::vector<std::string> CBkFileListFolder::TakeWarnings() {
    std::vector<std::string> taken;
    taken.swap(m_warnings);
    return taken;
}

void CBkFileListFolder::MarkAll(uint8_t keep) {
    m_keepUnchanged = keep;
    if (!keep)
        return;
    for (CBkFileEntry& entry : Entries)
        entry.State = CBkFileEntry::kStateNotSeen;
}

bool CBkFileListFolder::Purge(int32_t state) {
    const size_t before = Entries.size();
    Entries.remove_if([state](const CBkFileEntry& entry) { return entry.State == state; });
    if (Entries.size() == before)
        return false;
    // The index may point at removed entries: it is rebuilt at the next lookup.
    ClearIndex();
    return true;
}

bool CBkFileListFolder::PurgeNotFound() { return Purge(CBkFileEntry::kStateNotSeen); }

bool CBkFileListFolder::PurgeDeleted() { return Purge(CBkFileEntry::kStateDelete); }

void CBkFileListFolder::ClearIndex() {
    m_byName.Clear();
    m_firstOfFolder.clear();
    m_indexValid = false;
    m_indexedCount = 0;
}

void CBkFileListFolder::IndexEntry(EntryPos pos) {
    // Insertion keeps an entry already there: the first of equal names, in list order, is the one found.
    m_byName.Insert(pos);
    m_firstOfFolder.insert(pos);
    ++m_indexedCount;
}

void CBkFileListFolder::EnsureIndex() {
    // New entries never go in front, so another first entry or count means that the list was changed
    // behind the index.
    const CBkFileEntry* front = Entries.empty() ? nullptr : &Entries.front();
    if (m_indexValid && m_indexedCount == Entries.size() && m_indexedFront == front)
        return;
    ClearIndex();
    m_byName.Reserve(Entries.size());
    for (EntryPos pos = Entries.begin(); pos != Entries.end(); ++pos)
        IndexEntry(pos);
    m_indexedFront = front;
    m_indexValid = true;
}

CBkFileListFolder::EntryPos CBkFileListFolder::FindEntry(const std::string& folder, const std::string& name) {
    EnsureIndex();
    if (name.empty()) {
        const auto found = m_firstOfFolder.find(std::string_view(folder));
        return found == m_firstOfFolder.end() ? Entries.end() : *found;
    }
    EntryPos found;
    return m_byName.Find(folder, name, found) ? found : Entries.end();
}

void CBkFileListFolder::MergeEntry(const CBkFileEntry& entry) {
    const EntryPos pos = FindEntry(entry.Folder, entry.FileName);
    if (pos != Entries.end()) {
        if (m_keepUnchanged && entry.State == CBkFileEntry::kStateUnchanged) {
            pos->PrevArchiveNumber = pos->ArchiveNumber;
            pos->State = CBkFileEntry::kStateUnchanged;
            return;
        }
        const int32_t previousArchive = pos->ArchiveNumber;
        *pos = entry;
        if (pos->State == CBkFileEntry::kStateNew)
            pos->State = CBkFileEntry::kStateChanged;
        pos->PrevArchiveNumber = previousArchive;
        return;
    }
    // A new file joins the other files of its folder, so that a folder's entries stay together.
    const EntryPos first = FindEntry(entry.Folder, std::string());
    const EntryPos added = first != Entries.end() ? Entries.insert(std::next(first), entry)
                                                  : Entries.insert(Entries.end(), entry);
    IndexEntry(added);
}

void CBkFileListFolder::AddEntries(const CBkFileListFolder& other) {
    if (Entries.empty()) {
        Entries = other.Entries;
        ClearIndex();
        return;
    }
    for (const CBkFileEntry& entry : other.Entries) {
        if (Cancelled())
            return;
        MergeEntry(entry);
    }
}

int64_t CBkFileListFolder::GetTotalSize() {
    int64_t total = 0;
    for (const CBkFileEntry& entry : Entries) {
        if (Cancelled())
            break;
        // A catalogue read from an archive may claim any size: none below 0 counts, and the sum
        // stops at the largest value.
        if (entry.Size > 0 && __builtin_add_overflow(total, entry.Size, &total))
            total = INT64_MAX;
    }
    return total;
}

bool CBkFileListFolder::IsArchiveUsed(int archiveNumber) {
    for (const CBkFileEntry& entry : Entries) {
        if (Cancelled())
            return false;
        if (entry.ArchiveNumber == archiveNumber)
            return true;
    }
    return false;
}

void CBkFileListFolder::StampArchiveNumber(int archiveNumber) {
    for (CBkFileEntry& entry : Entries) {
        if (Cancelled())
            return;
        if (entry.ArchiveNumber == 0)
            entry.ArchiveNumber = archiveNumber;
    }
}

uint32_t CBkFileListFolder::HashText(std::string_view text) {
    if (text.empty())
        return 0;
    // Folded the way file-type masks are, so the value never depends on the process locale.
    const std::string lower = projects::LowerText(text);
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(lower.data()), static_cast<uInt>(lower.size())));
}

void CBkFileListFolder::SetHashes(CBkFileEntry& entry) {
    entry.FolderHash = HashText(entry.Folder);
    entry.NameHash = HashText(entry.FileName);
}
