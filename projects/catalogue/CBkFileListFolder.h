#pragma once
// One root folder of a catalogue: its path and root id, its files grouped by relative folder, and the
// history of the name under which the folder is stored inside the archives. A backup run also uses one
// alone, without a catalogue, as the scratch list into which it scans one directory at a time.

#include <cstdint>
#include <functional>
#include <list>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/CIniFile.h"
#include "platform/core/Error.h"
#include "projects/catalogue/CBkFileEntry.h"
#include "projects/catalogue/CBkFolderName.h"
#include "projects/catalogue/EntryNameIndex.h"
#include "projects/catalogue/EntryNodePool.h"
#include "projects/catalogue/EntryTextStore.h"

namespace platform {
class DirectoryListing;
}
class CBkFolderItem;
class CBkProjectFileList;
class CatalogueText;

namespace projects {

// Whether a folder keeps the entries that did not change (MarkAll).
enum class KeepUnchanged : uint8_t {
    No = 0,
    Yes = 1,
};

// How a scan reads file times.
enum class TimeMode : uint8_t {
    Local = 0,  // through the local time of the moment
    Utc = 1,    // as the file system keeps them
};

// A file's last write (seconds and nanoseconds since 1970, UTC) as the catalogue records it, read
// in that mode.
platform::Time LastWriteTime(int64_t utc, int64_t nanoseconds, TimeMode timeMode);

// Which entries the change test classifies again.
enum class UpdateMode {
    All = 0,
    KeepSelected = 1,  // entries above NotSelected keep their state
    KeepRejected = 2,  // entries below NotSelected keep their state
};

}  // namespace projects

class CZkProgressSink;

class CBkFileListFolder {
public:
    // A list, so that an entry stays where it is while others come and go; a folder's own list
    // keeps its nodes in the folder's memory pool.
    using EntryList = std::pmr::list<CBkFileEntry>;
    using EntryPos = EntryList::iterator;
    // Every entry, to change its fields in place; the list itself cannot be changed through it.
    // Two positions rather than std::ranges::subrange, which clang 14 (the fuzzing compiler)
    // cannot compile with libstdc++ 12.
    struct EntryRange {
        EntryPos first;
        EntryPos last;
        EntryPos begin() const { return first; }
        EntryPos end() const { return last; }
        CBkFileEntry& front() const { return *first; }
    };

    CBkFileListFolder();
    CBkFileListFolder(CBkProjectFileList* owner, std::string path, uint32_t id);
    ~CBkFileListFolder();
    CBkFileListFolder(const CBkFileListFolder&) = delete;
    CBkFileListFolder& operator=(const CBkFileListFolder&) = delete;

    CBkProjectFileList* GetOwner() const { return m_owner; }
    // The sink of a folder without a catalogue; one with a catalogue uses the catalogue's.
    void SetProgress(CZkProgressSink* sink) { m_sink = sink; }
    CZkProgressSink* GetSink() const;

    // Removes the name history and every entry.
    void Clear();
    // Sets the keep-unchanged flag; with Yes, every entry becomes not seen (EntryState::NotSeen).
    void MarkAll(projects::KeepUnchanged keep);
    bool GetKeepUnchanged() const { return m_keepUnchanged == projects::KeepUnchanged::Yes; }
    // Remove the entries not seen, or marked for deletion. True when any was removed.
    bool PurgeNotFound();
    bool PurgeDeleted();

    // Merges every entry of `other` into this folder: a file already listed is replaced by the new
    // version (or, unchanged and kept, only marked seen); a new file joins the entries of its folder.
    void AddEntries(const CBkFileListFolder& other);
    // AddEntries of one folder's listing, as ScanDirectory makes it (every entry in one folder, each
    // name once): the same entries in the same order, but a folder this one does not list yet takes
    // its files without a lookup of each.
    void AddListedFolder(const CBkFileListFolder& listing);
    // The entry of that file (exact names), or with an empty name the first entry of that folder.
    // Null when there is none. The entry stays where it is while other entries come and go.
    CBkFileEntry* FindEntry(std::string_view folder, std::string_view name);
    // Lets the lookup index go with its memory (megabytes for a large folder) when no lookups are
    // expected for a while; the next lookup makes it again.
    void ReleaseIndex();

    // The entries in list order; entries of one folder lie together. Entries come and go only
    // through the operations of this class, each of which tells the lookup index.
    const EntryList& GetEntries() const { return m_entries; }
    size_t GetEntryCount() const { return m_entries.size(); }
    // For changing entries' fields in place, never Folder or FileName: the lookup index is keyed on them.
    EntryRange EditEntries() { return {m_entries.begin(), m_entries.end()}; }
    // Appends the entry at the end, as a scan does: the files of one folder are appended together.
    void AppendEntry(const CBkFileEntry& entry) { AppendEntry(entry, entry.Folder, entry.FileName); }
    void AppendEntry(const CBkFileFacts& facts, std::string_view folder, std::string_view name);
    // Replaces every entry (the name history stays).
    void ReplaceEntries(const EntryList& entries);

    // These stop where they are when the work is cancelled.
    int64_t GetTotalSize();
    bool IsArchiveUsed(int archiveNumber);
    void StampArchiveNumber(int archiveNumber);

    static void SetHashes(CBkFileEntry& entry);
    // The same for entries hashed in list order: the folder's hash of `before` (the entry hashed
    // last, may be null) is taken when it lies in the same folder.
    static void SetHashes(CBkFileEntry& entry, const CBkFileEntry* before);
    // CRC-32 of the lower-cased text; 0 for the empty text.
    static uint32_t HashText(std::string_view text);

    // The folder's name inside archive `archiveNumber` (below 1: the current name), in display form.
    std::string GetArchiveFolderName(int archiveNumber) const;
    // Gives the folder, from archive `archiveNumber` on (-1: the next archive of the catalogue), a name
    // that no other root folder of the catalogue has. True when the history grew.
    bool AssignUniqueName(int archiveNumber = -1);
    // The name the folder would have without a number to set it apart.
    std::string GetBaseName() const;

    // Reads one root-folder section of a catalogue file, its File lines from the file itself. False
    // when the work was cancelled or the section is damaged (GetError says where); unsafe file names
    // are left out with a warning.
    bool LoadSection(CatalogueText& text, const std::string& section);
    // Writes the folder's section to the file being written; false when the writer failed (its
    // GetError says why).
    bool SaveSection(CIniFile::Writer& out, const std::string& section) const;

    // Appends an entry for every file directly in `dir` (which ends with "/"), its times read as
    // `timeMode` says, and, given `subfolders`, appends to it the names of the folders in `dir`
    // (links to folders and names of the program's temporary form, platform/core/TempFiles.h,
    // left out) in the order they were listed, so that a walk lists each folder once.
    // True when the folder was listed, empty or not; false when it could not be listed or the scan
    // was cancelled. Given `listedAhead` (a listing of `dir` made ahead), its items are taken instead
    // of listing the folder now. A folder that finds no descriptor free to be listed with is listed
    // again each time `giveBack` (given) says it gave back descriptors the caller's own work held.
    bool ScanDirectory(const std::string& dir, projects::TimeMode timeMode,
                       std::vector<std::string>* subfolders = nullptr,
                       platform::DirectoryListing* listedAhead = nullptr,
                       const std::function<bool()>& giveBack = {});
    bool ScanFolder(const CBkFolderItem* item, projects::TimeMode timeMode);
    // Classifies the entries by the item's masks and options and, with a previous catalogue folder,
    // keeps only the new and changed files (and the unchanged ones under the keep-unchanged flag).
    // False when cancelled or when a candidate file had to be left out (see the warnings).
    bool Update(const CBkFolderItem* item, projects::UpdateMode mode, CBkFileListFolder* previous);
    // Sets the entry's Crc from the file's content. False when the file cannot be read to its end
    // (a warning says why) or the work was cancelled.
    bool ComputeCrc(CBkFileEntry& entry, const std::string& path);

    // Why the last LoadSection failed; none after a success or a cancellation.
    const platform::Error& GetError() const { return m_error; }
    // Problems met with single files ("path: reason"), for the caller's log. The list only grows
    // until it is taken.
    const std::vector<std::string>& GetWarnings() const { return m_warnings; }
    std::vector<std::string> TakeWarnings();

    std::string Path;  // the root folder on disk
    uint32_t Id = 0;   // the root item's id
    std::vector<CBkFolderName> Names;  // ascending archive numbers

private:
    struct FolderHash {
        using is_transparent = void;
        size_t operator()(const EntryPos& pos) const { return std::hash<std::string_view>()(pos->Folder); }
        size_t operator()(std::string_view folder) const { return std::hash<std::string_view>()(folder); }
    };
    struct FolderEqual {
        using is_transparent = void;
        bool operator()(const EntryPos& a, const EntryPos& b) const { return a->Folder == b->Folder; }
        bool operator()(std::string_view folder, const EntryPos& pos) const { return pos->Folder == folder; }
        bool operator()(const EntryPos& pos, std::string_view folder) const { return pos->Folder == folder; }
    };

    bool Cancelled() const;
    bool Purge(projects::EntryState state);
    void MergeEntry(const CBkFileEntry& entry);
    // Every change to the list goes through these three: each counts as a change that the lookup
    // index has not seen.
    EntryPos InsertEntry(EntryPos before, const CBkFileFacts& facts, std::string_view folder, std::string_view name);
    EntryPos EraseEntry(EntryPos pos);
    // Empties the folder's list and its texts' memory.
    void RemoveEntries();
    EntryPos FindPos(std::string_view folder, std::string_view name);
    // The lookup index: every entry by folder and name, and the first entry of every folder. It is
    // rebuilt at the next lookup after any change it did not follow. A folder's listing added whole
    // (AddListedFolder) is followed by the first entries only; the names are indexed again at the
    // next lookup by name, which a first run's collect never makes.
    void ClearIndex();
    void EnsureIndex();
    void IndexEntry(EntryPos pos);
    void EnsureNamesIndexed();
    void Warn(std::string text) { m_warnings.push_back(std::move(text)); }
    std::string CurrentName() const;
    // Parts of the change test.
    void ClassifyEntry(CBkFileEntry& entry, const CBkFolderItem& item, bool withPrevious) const;
    // `folderListed`: whether `previous` holds any file of the entry's folder.
    bool CompareEntry(CBkFileEntry& entry, const CBkFolderItem& item, CBkFileListFolder& previous, bool folderListed);
    // Whether the catalogued version may have been read in the second its file was last changed in
    // (in the step of times the file system of `file`, as scanned, keeps).
    bool ReadInItsOwnSecond(const CBkFileEntry& catalogued, const CBkFileListFolder& previous,
                            const CBkFileEntry& file) const;
    // Sets the error of a damaged section; a line number of 0 names no line.
    bool FailSection(const CatalogueText& text, const std::string& section, int64_t lineNumber,
                     const std::string& reason);

    CBkProjectFileList* m_owner = nullptr;
    CZkProgressSink* m_sink = nullptr;
    projects::KeepUnchanged m_keepUnchanged = projects::KeepUnchanged::No;
    // The entries' memory, declared before the list that must go first (see EntryNodePool.h). The
    // memory stays with the folder until the folder goes: a scratch folder emptied for every
    // directory reuses it.
    EntryNodePool m_entryPool;
    // The entries' folders and names; an entry's texts refer to it.
    EntryTextStore m_texts;
    EntryList m_entries{&m_entryPool};
    uint64_t m_revision = 0;  // counts the changes to m_entries
    EntryNameIndex m_byName;
    std::unordered_set<EntryPos, FolderHash, FolderEqual> m_firstOfFolder;
    bool m_indexValid = false;
    bool m_namesIndexed = false;  // with m_indexValid: m_byName holds every entry too
    uint64_t m_indexedRevision = 0;
    platform::Error m_error;
    std::vector<std::string> m_warnings;
};
