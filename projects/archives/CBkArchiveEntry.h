#pragma once
// One archive file of a project's archive group: where it lies, the time its name carries, its
// size and whether the user marked it saved. Held by shared pointer: the group owns it while it is
// listed, and a window that shows it keeps it alive after a scan has dropped it. Every read and
// change goes under the lock of the index it belongs to, so the getters may be called from any
// thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Time.h"
#include "projects/archives/ArchiveIndexLock.h"

class CBkProjectArchives;

class CBkArchiveEntry : public std::enable_shared_from_this<CBkArchiveEntry> {
public:
    // The folder, name and time come from the path; size 0, saved. With a group, the location id
    // is that of the location holding the archive's project folder (0 when none does). Without a
    // group (a file the user picked by hand) the entry stands alone: location id 0, no lock.
    CBkArchiveEntry(const std::shared_ptr<CBkProjectArchives>& group, const std::string& path);
    virtual ~CBkArchiveEntry() = default;
    CBkArchiveEntry(const CBkArchiveEntry&) = delete;
    CBkArchiveEntry& operator=(const CBkArchiveEntry&) = delete;

    // Size again from the file: true when it was found (size 0 and false otherwise).
    bool Refresh();
    // Sets the saved flag; while the entry is listed in a group of an index, a change also puts it
    // on or takes it off the index's unsaved archives.
    void SetSaved(bool saved);

    // The group that lists it; none once it was taken off (or never had one).
    std::shared_ptr<CBkProjectArchives> GetGroup() const;
    int32_t GetLocationId() const;
    std::string GetFolder() const;  // with a trailing '/'
    std::string GetName() const;
    std::string GetPath() const;    // folder + name
    platform::Time GetTime() const;
    int64_t GetSize() const;
    bool IsSaved() const;

private:
    friend class CBkProjectArchives;
    friend class CBkArchiveIndex;

    std::weak_ptr<CBkProjectArchives> m_group;
    projects::ArchiveIndexLock m_lock;
    int32_t m_locationId = 0;
    std::string m_folder;
    std::string m_name;
    platform::Time m_time;
    int64_t m_size = 0;
    bool m_saved = true;
};
