#pragma once
// The file types known to the desktop (the freedesktop MIME database), program-wide: one list of
// types with one icon location each, filled at every configuration load and read by every view
// that shows file types. Readers take an immutable snapshot and keep it as long as they like; a
// reload publishes a new snapshot and never changes one that was handed out.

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

    // The current list; an empty one before the first Load.
    static std::shared_ptr<const Snapshot> Get();
    // Rebuilds the list from the MIME database and publishes it.
    static void Load();

private:
    static std::mutex s_lock;
    static std::shared_ptr<const Snapshot> s_current;
};
