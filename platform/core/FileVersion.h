#pragma once
// Which version of a file's content a reader had: its size, its last write and its last change (the
// system sets the change time on every write, truncation and attribute change, and no program can
// set it back). A file whose version is the same after a read as before it was not written while it
// was read.

#include <cstdint>
#include <ctime>
#include <sys/stat.h>

namespace platform {

struct FileVersion {
    uint64_t size = 0;
    timespec modified{};  // last write
    timespec changed{};   // last change of its content or its attributes

    static FileVersion Of(const struct stat& info);
    friend bool operator==(const FileVersion& a, const FileVersion& b);
};

// The version of the file open as `fd` now; false (errno set) when the system cannot tell it.
bool ReadFileVersion(int fd, FileVersion& version);

}  // namespace platform
