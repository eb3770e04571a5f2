#pragma once
// The file types known to the desktop (the freedesktop MIME database), program-wide: one list of
// types with one icon location each, read by every view that shows file types. The database is read
// when a view first asks, not at start-up: parsing it is most of a start-up's cost, and a backup run
// never needs it. Readers take an immutable snapshot and keep it as long as they like; a reload
// publishes a new snapshot and never changes one that was handed out.
// Get reads through Qt and is in the library qb_projects_mimetypes, which only the programs that
// show file types link: a program that only runs backups does not load Qt at all.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "projects/filetypes/CBkFileTypeList.h"

class RegisteredFileTypes {
public:
    struct Snapshot {
        // One item per file-name extension that starts with a letter, in extension order: the type's
        // comment as description, "*." + the extension in lower case as mask, flags
        // CBkFileType::kRegisteredTypeFlags.
        CBkFileTypeList Types;
        // For item i of Types, its icon location (theme icon names, see CBkIconCache); empty without one.
        std::vector<std::string> IconLocations;
    };

    // The current list, read from the MIME database first if it was not read since the last Load.
    static std::shared_ptr<const Snapshot> Get();
    // Drops the list: the next Get reads the database again (a configuration load does this, so
    // that types the desktop registered meanwhile show).
    static void Load();
    // True when the list is read and not dropped since.
    static bool IsRead();

private:
    static std::mutex s_lock;
    static std::shared_ptr<const Snapshot> s_current;
};
