#pragma once
// One record of the archive index, of one of three kinds: an archive file of a project's group, a
// disk set (DiskSet.dat in a set folder of a project folder: an archive written to removable
// disks) or a split archive (SHDiskSet.dat in a set folder under DISKS, with one part per project
// it lists). Every kind has one shape: where its file lies, the location holding it, a time, a size
// and the saved flag; the two read from a description file add the disks they were written to,
// the split archive its parts. What differs between the kinds is data (projects::ArchiveRecordForm).
// One class for the three, in place of CBkArchiveEntry (an archive file), CBkDiskSet and
// CBkSplitArchive; a split archive's parts keep theirs, CBkSplitDisk.
//
// Held by shared pointer: a group (archives, disk sets) or the index (split archives) owns it while
// it is listed, and a window that shows it keeps it alive after a scan has dropped it. Every read
// and change goes under the lock of the index it belongs to, so the getters may be called from any
// thread. The system reads description files and never writes them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "projects/archives/ArchiveIndexLock.h"
#include "projects/config/CDiskDrive.h"

class CBkArchiveIndex;
class CBkArchiveRecord;
class CBkProjectArchives;
class CIniFile;

enum class ArchiveRecordKind { Archive, DiskSet, SplitArchive };
inline constexpr size_t kArchiveRecordKinds = 3;

namespace projects {

// What a kind of record is made of, where it lies and how BkFiles.lst lists it.
struct ArchiveRecordForm {
    const char* indexSection;   // the section of BkFiles.lst that lists records of the kind
    const char* indexPrefix;    // its keys: prefix + number
    const char* fileName;       // the description file's name; null: the record is the archive itself
    const char* setParent;      // the folder a set folder lies in ("DISKS"); null: a project folder
    int partsBelowLocation;     // parts of the path below its location ("Docs/a.zip" 2, "Docs/1000/DiskSet.dat" 3)
    const char* flagSection;    // where a description file keeps each disk's flag ...
    const char* flagPrefix;     // ... under prefix + disk number
    bool readsParts;            // a split archive's "DiskSet_%d" sections
    std::string (*projectOf)(const std::string& path);  // the group it belongs to; null: the index's own
    const char* droppedText;    // the warning when BkFiles.lst lists one out of its place
};

const ArchiveRecordForm& FormOf(ArchiveRecordKind kind);

// Reads a "DiskSettings" value "drive;type;size;direct write;auto-detect off;disabled" into the
// record: "?" for an empty drive, 0 for a missing number, the size as a 64-bit number. False, and
// the record unchanged, for an empty value.
bool ReadDiskSettings(CIniFile& file, const std::string& section, const std::string& key, CDiskDrive& drive);

// A disk or part count read from a description file, kept within 0..65535: a damaged count must
// not make a reader reserve gigabytes.
int32_t BoundedCount(int32_t count);

using ArchiveRecordList = std::vector<std::shared_ptr<CBkArchiveRecord>>;

// Brings the records of one kind that a holder (a group, the index) lists in step with the files
// found in one location: a listed record whose path was found is read again, a path not listed
// gets a new record, added when it reads, and a saved record of that location whose path was not
// found is removed (an unsaved one stays: BkFiles.lst still needs it). `change` adds (true) or
// removes (false) a record in the holder.
void SyncRecords(ArchiveRecordList listed, ArchiveRecordKind kind, CBkArchiveIndex* index, int32_t locationId,
                 const std::vector<std::string>& paths,
                 const std::function<void(const std::shared_ptr<CBkArchiveRecord>&, bool add)>& change);

}  // namespace projects

// One project's part of a split archive: a value copied out of its split archive.
class CBkSplitDisk {
public:
    // Fills the part from one "DiskSet_%d" section; false when it names no project. Creates the
    // project's archive group in the index, when there is one, if it has none.
    bool Read(CIniFile& file, const std::string& section, CBkArchiveIndex* index);

    std::shared_ptr<CBkProjectArchives> GetGroup() const { return m_group.lock(); }
    const std::string& GetProjectName() const { return m_projectName; }
    bool IsSaved() const { return m_saved; }
    const std::vector<int32_t>& GetFileNumbers() const { return m_fileNumbers; }
    const std::string& GetParentName() const { return m_parentName; }

private:
    std::weak_ptr<CBkProjectArchives> m_group;
    std::string m_projectName;
    bool m_saved = true;
    std::vector<int32_t> m_fileNumbers;
    std::string m_parentName;
};

class CBkArchiveRecord : public std::enable_shared_from_this<CBkArchiveRecord> {
public:
    // Saved, size 0; an archive is timed by its name ("..._MM-DD-YYYY_HH#MM#SS.zip"), the others
    // the empty time until read. With an index, the record takes its lock and the id of the
    // location its path lies in (0 when none does). Without (a file the user picked by hand) it
    // stands alone: location 0, no lock.
    CBkArchiveRecord(ArchiveRecordKind kind, CBkArchiveIndex* index, const std::string& path);
    virtual ~CBkArchiveRecord() = default;
    CBkArchiveRecord(const CBkArchiveRecord&) = delete;
    CBkArchiveRecord& operator=(const CBkArchiveRecord&) = delete;

    // Reads the record again from its file: an archive its size, the others their description
    // file (the saved flag too, the unsaved lists untouched). True when the file was found and
    // read; a missing archive has size 0, a missing description file leaves the date of the set
    // folder's name, size 0 and no disks. (CBkArchiveEntry::Refresh, CBkDiskSet::Read and
    // CBkSplitArchive::Read in one.)
    bool Refresh();
    // Sets the saved flag; while an archive or disk set is listed in a group of an index, a change
    // also puts it on or takes it off the index's unsaved list of its kind.
    void SetSaved(bool saved);

    ArchiveRecordKind GetKind() const { return m_kind; }
    // The group that lists it; none once it was taken off (or never had one, as split archives).
    std::shared_ptr<CBkProjectArchives> GetGroup() const { return Locked(&CBkArchiveRecord::m_group).lock(); }
    int32_t GetLocationId() const { return Locked(&CBkArchiveRecord::m_locationId); }
    std::string GetPath() const { return Locked(&CBkArchiveRecord::m_path); }
    std::string GetFolder() const;  // with a trailing '/'
    std::string GetName() const;
    platform::Time GetTime() const { return Locked(&CBkArchiveRecord::m_time); }
    int64_t GetSize() const { return Locked(&CBkArchiveRecord::m_size); }
    bool IsSaved() const { return Locked(&CBkArchiveRecord::m_saved); }
    // From the description file.
    std::string GetParentName() const { return Locked(&CBkArchiveRecord::m_parentName); }
    int32_t GetDiskCount() const { return Locked(&CBkArchiveRecord::m_diskCount); }
    std::vector<bool> GetDiskFlags() const { return Locked(&CBkArchiveRecord::m_diskFlags); }
    CDiskDrive GetDiskSettings() const { return Locked(&CBkArchiveRecord::m_diskSettings); }
    std::vector<CBkSplitDisk> GetParts() const { return Locked(&CBkArchiveRecord::m_parts); }

private:
    friend class CBkProjectArchives;
    friend class CBkArchiveIndex;

    bool ReadDescription();
    // A copy of a field, taken under the index lock.
    template <class T>
    T Locked(T CBkArchiveRecord::*field) const {
        auto hold = projects::HoldIndexLock(m_lock);
        return this->*field;
    }

    const ArchiveRecordKind m_kind;
    // The index whose groups a split archive's parts belong to; cleared when the index lets the
    // record go (only split archives keep one).
    CBkArchiveIndex* m_index;
    std::weak_ptr<CBkProjectArchives> m_group;
    projects::ArchiveIndexLock m_lock;
    int32_t m_locationId = 0;
    std::string m_path;
    platform::Time m_time;
    int64_t m_size = 0;
    bool m_saved = true;
    std::string m_parentName;
    int32_t m_diskCount = 0;
    std::vector<bool> m_diskFlags;
    CDiskDrive m_diskSettings;
    std::vector<CBkSplitDisk> m_parts;
};
