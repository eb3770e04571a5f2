#pragma once
// A file every archive of a run carries besides the selected ones: the project's settings and the
// new catalogue.

#include <string>

namespace platform {
struct ExclusiveReadFile;
}

struct CZkBkExtraEntry {
    std::string name;  // the entry's name in the archive
    std::string path;  // the file on disk
    // The file already open (read from its first byte), kept by the run; null: `path` is opened. The
    // store tests it again when it was written to while it was read.
    platform::ExclusiveReadFile* opened = nullptr;
};
