#pragma once
// One step of a catalogue root folder's name history: from archive number ArchiveNumber on, the
// folder is stored inside the archives under Name.

#include <cstdint>
#include <string>

struct CBkFolderName {
    std::string Name;
    int32_t ArchiveNumber = 0;

    bool operator==(const CBkFolderName&) const = default;
};
