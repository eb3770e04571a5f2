#pragma once
// One backup-folder location of the archive index: every folder that has been the configured
// backup folder, with the id that BkFiles.lst stores for it.

#include <cstdint>
#include <string>

struct CBkFolderLocation {
    int32_t Id = 0;       // seconds since 1970 made unique among the locations; 0 until assigned
    std::string Folder;   // ends with '/'
    bool Scanned = false; // set once a refresh has looked into the folder; not stored

    bool operator==(const CBkFolderLocation&) const = default;
};
