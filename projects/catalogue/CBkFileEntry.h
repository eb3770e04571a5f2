#pragma once
// One file of a catalogue: where it lies below its root folder, what it looked like when it was last
// seen, and which archive of the chain holds its current version. A plain record, copied by value.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/Time.h"
#include "projects/catalogue/EntryText.h"

namespace platform {
class LocalTimeCache;
}

namespace projects {

// What the current run made of a catalogue entry. Between the change test's classification and its
// comparison, a value above NotSelected is instead the 1-based number of the include type that took
// the file (IncludeTypeState); the comparison turns it into Unchanged or New.
enum class EntryState : int32_t {
    Delete = -3,    // the run drops it (PurgeDeleted)
    NotSeen = -2,   // not met by the current scan yet (PurgeNotFound)
    Excluded = -1,  // matched by an exclude mask
    NotSelected = 0,
    Unchanged = 1,  // without a previous catalogue: selected
    New = 2,        // new or changed
    Changed = 3,    // changed, replacing a catalogued version
};

inline EntryState IncludeTypeState(int typeIndex) { return static_cast<EntryState>(typeIndex + 1); }
// The include type index a classified state names; -1 for a state at or below NotSelected.
inline int IncludeTypeOf(EntryState state) {
    return state > EntryState::NotSelected ? static_cast<int>(state) - 1 : -1;
}

}  // namespace projects

// What a catalogue entry records of its file, apart from where the file lies.
struct CBkFileFacts {
    int64_t Size = 0;
    platform::Time Time;   // last write
    uint32_t Attributes = 0;
    uint32_t Crc = 0;      // content CRC-32; 0 when not computed
    int32_t ArchiveNumber = 0;      // 1-based number of the archive holding this version; 0 = not stored yet
    int32_t PrevArchiveNumber = 0;  // the archive of the version this one replaced
    projects::EntryState State = projects::EntryState::NotSelected;
    uint16_t Compression = 0;
    // The scan met a link to the file at its name (kept in memory only, as Identity).
    bool ThroughLink = false;
    uint32_t FolderHash = 0;  // HashText(Folder)
    uint32_t NameHash = 0;    // HashText(FileName)
    // The file the scan met (its device and number there), for the run that stores it to know it
    // again; not kept in the catalogue file, so {} in an entry read from one.
    platform::FileIdentity Identity;

    bool operator==(const CBkFileFacts&) const = default;
};

// A File line's parts: its facts, and its folder and name as they lie in the line.
struct CBkFileLine {
    CBkFileFacts facts;
    std::string_view folder;
    std::string_view name;
};

struct CBkFileEntry : CBkFileFacts {
    // The layout version the catalogue writes.
    static constexpr int kCurrentVersion = 104;

    EntryText Folder;    // relative to the root folder's path, ending with "/"; empty for the root
    EntryText FileName;

    bool operator==(const CBkFileEntry&) const = default;

    // The value of the entry's File line in the current layout:
    // "name";"folder";size;dd/mm/yyyy hh:mm:ss;ATTR;CRC;FOLDERHASH;NAMEHASH;archive
    std::string ToLine() const;
    // The same, appended to `line`; a save passes one `times` for all its entries.
    void AppendLine(std::string& line, platform::LocalTimeCache* times) const;
    // Fills the stored fields from a File line value of a section written in layout `version`; the
    // other fields keep their values. A failure names the reason when the line is not a File line of
    // that layout (missing fields or quotes, a number that is not one). Entries come by the million,
    // so the reason is returned rather than kept in each one; a load passes one `times` for all of them.
    platform::Status FromLine(std::string_view value, int version, platform::LocalTimeCache* times = nullptr);
    // The same, into `line`, whose folder and name then lie in `value`: a load stores them where
    // they stay without making texts of their own first.
    static platform::Status ParseLine(std::string_view value, int version, platform::LocalTimeCache* times,
                                      CBkFileLine& line);

    // True when Folder and FileName name a file below the root folder at `rootPath`: no "." or ".."
    // component, a plain name, and no folder that starts at the file system's root.
    bool StaysInsideRoot(std::string_view rootPath) const { return StaysInsideRoot(Folder, FileName, rootPath); }
    static bool StaysInsideRoot(std::string_view folder, std::string_view name, std::string_view rootPath);
};
