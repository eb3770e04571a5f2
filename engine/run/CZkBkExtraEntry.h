#pragma once
// A file every archive of a run carries besides the selected ones: the project's settings and the
// new catalogue.

#include <string>

struct CZkBkExtraEntry {
    std::string name;  // the entry's name in the archive
    std::string path;  // the file on disk
};
