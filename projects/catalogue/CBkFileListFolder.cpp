/*
 * Keeps one root folder's entries in a linked list, merges scan results into it and answers
 * lookups by folder and name. InsertEntry, EraseEntry and RemoveEntries raise m_revision, and the
 * lookup index counts as current only while m_indexedRevision matches it. MergeEntry and
 * AddListedFolder extend the index along with their insertions, while other changes leave it to be
 * rebuilt by the next FindPos. For an update that keeps unchanged files, MarkAll comes first, then
 * the merges, then PurgeNotFound, which drops what no merge touched.
 */
#include "projects/catalogue/CBkFileListFolder.h"

#include <climits>
#include <optional>
#include <zlib.h>

#include "common/CZkProgressSink.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/filetypes/FileMask.h"

using projects::EntryState;
using projects::KeepUnchanged;

CBkFileListFolder::CBkFileListFolder() = default;

CBkFileListFolder::CBkFileListFolder(CBkProjectFileList* owner, std::string path, uint32_t id)
    : Path(std::move(path)), Id(id), m_owner(owner) {}

CBkFileListFolder::~CBkFileListFolder() { Clear(); }

CZkProgressSink* CBkFileListFolder::GetSink() const { return m_owner ? m_owner->GetSink() : m_sink; }

bool CBkFileListFolder::Cancelled() const { return common::PollCancel(GetSink()); }

void CBkFileListFolder::Clear() {
    Names.clear();
    RemoveEntries();
}

CBkFileListFolder::EntryPos CBkFileListFolder::InsertEntry(EntryPos before, const CBkFileFacts& facts,
                                                           std::string_view folder, std::string_view name) {
    ++m_revision;
    const EntryPos pos = m_entries.emplace(before);
    static_cast<CBkFileFacts&>(*pos) = facts;
    m_texts.SetFolder(pos->Folder, folder);
    m_texts.SetName(pos->FileName, name);
    return pos;
}

// The index may still hold the erased position afterwards, so lookups must go through FindPos,
// which rebuilds a stale index before using it.
CBkFileListFolder::EntryPos CBkFileListFolder::EraseEntry(EntryPos pos) {
    ++m_revision;
    return m_entries.erase(pos);
}

void CBkFileListFolder::RemoveEntries() {
    ++m_revision;
    // The entries go before m_texts is cleared, because their Folder and FileName refer to its
    // memory.
    m_entries.clear();
    m_texts.Clear();
    ClearIndex();
}

void CBkFileListFolder::AppendEntry(const CBkFileFacts& facts, std::string_view folder, std::string_view name) {
    InsertEntry(m_entries.end(), facts, folder, name);
}

// The argument must not be this folder's own list, which is emptied before the copying starts.
void CBkFileListFolder::ReplaceEntries(const EntryList& entries) {
    RemoveEntries();
    for (const CBkFileEntry& entry : entries)
        AppendEntry(entry);
}

std::vector<std::string> CBkFileListFolder::TakeWarnings() {
    std::vector<std::string> taken;
    taken.swap(m_warnings);
    return taken;
}

// With any value but Yes, the entries keep the states they had.
void CBkFileListFolder::MarkAll(KeepUnchanged keep) {
    m_keepUnchanged = keep;
    if (keep != KeepUnchanged::Yes)
        return;
    for (CBkFileEntry& entry : m_entries)
        entry.State = EntryState::NotSeen;
}

bool CBkFileListFolder::Purge(EntryState state) {
    bool removed = false;
    for (EntryPos pos = m_entries.begin(); pos != m_entries.end();) {
        if (pos->State == state) {
            pos = EraseEntry(pos);
            removed = true;
        } else {
            ++pos;
        }
    }
    return removed;
}

bool CBkFileListFolder::PurgeNotFound() { return Purge(EntryState::NotSeen); }

bool CBkFileListFolder::PurgeDeleted() { return Purge(EntryState::Delete); }

void CBkFileListFolder::ClearIndex() {
    m_byName.Clear();
    m_firstOfFolder.clear();
    m_indexValid = false;
    m_namesIndexed = false;
}

void CBkFileListFolder::ReleaseIndex() {
    ClearIndex();
    // Clearing the set keeps its bucket array; swapping it with an empty temporary frees that too.
    decltype(m_firstOfFolder)().swap(m_firstOfFolder);
}

void CBkFileListFolder::IndexEntry(EntryPos pos) {
    // Insertion keeps an entry already there: the first of equal names, in list order, is the one found.
    m_byName.Insert(pos);
    m_firstOfFolder.insert(pos);
}

void CBkFileListFolder::EnsureIndex() {
    if (m_indexValid && m_indexedRevision == m_revision)
        return;
    ClearIndex();
    m_byName.Reserve(m_entries.size());
    for (EntryPos pos = m_entries.begin(); pos != m_entries.end(); ++pos)
        IndexEntry(pos);
    m_indexedRevision = m_revision;
    m_indexValid = true;
    m_namesIndexed = true;
}

// EnsureIndex may find the index current although AddListedFolder has left the names out; only
// then are they filled in here.
void CBkFileListFolder::EnsureNamesIndexed() {
    EnsureIndex();
    if (m_namesIndexed)
        return;
    m_byName.Clear();
    m_byName.Reserve(m_entries.size());
    for (EntryPos pos = m_entries.begin(); pos != m_entries.end(); ++pos)
        m_byName.Insert(pos);
    m_namesIndexed = true;
}

// An empty name asks for the folder's first entry and needs no name index, so names still waiting
// to be indexed stay that way.
CBkFileListFolder::EntryPos CBkFileListFolder::FindPos(std::string_view folder, std::string_view name) {
    if (name.empty()) {
        EnsureIndex();
        const auto found = m_firstOfFolder.find(folder);
        return found == m_firstOfFolder.end() ? m_entries.end() : *found;
    }
    EnsureNamesIndexed();
    EntryPos found;
    return m_byName.Find(folder, name, found) ? found : m_entries.end();
}

CBkFileEntry* CBkFileListFolder::FindEntry(std::string_view folder, std::string_view name) {
    const EntryPos pos = FindPos(folder, name);
    return pos == m_entries.end() ? nullptr : &*pos;
}

void CBkFileListFolder::MergeEntry(const CBkFileEntry& entry) {
    const EntryPos pos = FindPos(entry.Folder, entry.FileName);
    if (pos != m_entries.end()) {
        // The catalogued facts stay and the incoming ones are dropped; setting a state other than
        // NotSeen is what saves the entry from PurgeNotFound.
        if (GetKeepUnchanged() && entry.State == EntryState::Unchanged) {
            pos->PrevArchiveNumber = pos->ArchiveNumber;
            pos->State = EntryState::Unchanged;
            return;
        }
        // Read before the assignment below overwrites it. If the catalogued version is in archive
        // 3 and a New entry with archive 0 arrives, the result is Changed, with ArchiveNumber 0
        // and PrevArchiveNumber 3.
        const int32_t previousArchive = pos->ArchiveNumber;
        // The names are the same: only the facts change.
        static_cast<CBkFileFacts&>(*pos) = entry;
        if (pos->State == EntryState::New)
            pos->State = EntryState::Changed;
        pos->PrevArchiveNumber = previousArchive;
        return;
    }
    // A new file joins the other files of its folder, so that a folder's entries stay together.
    // The lookup above brought the index up to date, so it follows this one insertion instead of
    // being rebuilt.
    const EntryPos first = FindPos(entry.Folder, std::string_view());
    // Inserted after the folder's first entry, not before it, so the position held in
    // m_firstOfFolder remains the first.
    const EntryPos added =
        InsertEntry(first != m_entries.end() ? std::next(first) : m_entries.end(), entry, entry.Folder, entry.FileName);
    // Exactly one change since the index was current means it lacks only this entry.
    if (m_indexValid && m_indexedRevision + 1 == m_revision) {
        IndexEntry(added);
        m_indexedRevision = m_revision;
    }
}

// Into an empty list the entries are copied in order with their states, without merging or polling
// for cancellation. Otherwise a cancellation leaves the entries merged so far.
void CBkFileListFolder::AddEntries(const CBkFileListFolder& other) {
    if (m_entries.empty()) {
        RemoveEntries();
        for (const CBkFileEntry& entry : other.m_entries)
            AppendEntry(entry);
        return;
    }
    for (const CBkFileEntry& entry : other.m_entries) {
        if (Cancelled())
            return;
        MergeEntry(entry);
    }
}

void CBkFileListFolder::AddListedFolder(const CBkFileListFolder& listing) {
    // Besides detecting a folder already listed, this FindPos brings the index up to date, which
    // the incremental indexing below relies on.
    if (m_entries.empty() || listing.m_entries.empty() ||
        FindPos(listing.m_entries.front().Folder, std::string_view()) != m_entries.end()) {
        AddEntries(listing);
        return;
    }
    // None of its files is here. MergeEntry would add the first at the end and each later one right
    // after the first: the first, then the others from the last back. The index follows the
    // folders' first entries (the first of a folder added is the first in the list); the names
    // wait for a lookup by name.
    m_namesIndexed = false;
    // Starts without a value rather than as empty text: the root's own files have an empty Folder,
    // and their first entry would otherwise not be indexed.
    std::optional<std::string_view> lastFolder;
    const auto add = [this, &lastFolder](const CBkFileEntry& entry) {
        const EntryPos added = InsertEntry(m_entries.end(), entry, entry.Folder, entry.FileName);
        if (const std::string_view folder = entry.Folder; folder != lastFolder) {
            m_firstOfFolder.insert(added);
            lastFolder = folder;
        }
        // Catching up after each insertion keeps the index valid even if a cancellation ends the
        // loop early.
        m_indexedRevision = m_revision;
    };
    add(listing.m_entries.front());
    // Stops short of the front entry, already added above. A listing of a, b, c is stored as a, c,
    // b.
    for (auto it = listing.m_entries.rbegin(); it != std::prev(listing.m_entries.rend()); ++it) {
        if (Cancelled())
            return;
        add(*it);
    }
}

// A cancellation returns the sum so far, so the caller must check for it before relying on the
// total.
int64_t CBkFileListFolder::GetTotalSize() {
    int64_t total = 0;
    for (const CBkFileEntry& entry : m_entries) {
        if (Cancelled())
            break;
        // A catalogue read from an archive may claim any size: none below 0 counts, and the sum
        // stops at the largest value.
        if (entry.Size > 0 && __builtin_add_overflow(total, entry.Size, &total))
            total = INT64_MAX;
    }
    return total;
}

// False after a cancellation does not prove the archive unused.
bool CBkFileListFolder::IsArchiveUsed(int archiveNumber) {
    for (const CBkFileEntry& entry : m_entries) {
        if (Cancelled())
            return false;
        if (entry.ArchiveNumber == archiveNumber)
            return true;
    }
    return false;
}

// Only entries not stored yet take the number: with 5, archive numbers 0, 2, 0 become 5, 2, 5.
void CBkFileListFolder::StampArchiveNumber(int archiveNumber) {
    for (CBkFileEntry& entry : m_entries) {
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

// Since a folder's entries lie together, passing the preceding entry computes the folder's hash
// once per group. That entry must already have its own FolderHash set, as it is copied unchecked.
void CBkFileListFolder::SetHashes(CBkFileEntry& entry, const CBkFileEntry* before) {
    entry.FolderHash = before && before->Folder == entry.Folder ? before->FolderHash : HashText(entry.Folder);
    entry.NameHash = HashText(entry.FileName);
}

void CBkFileListFolder::SetHashes(CBkFileEntry& entry) { SetHashes(entry, nullptr); }
