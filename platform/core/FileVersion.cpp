/*
 * Takes a file's size and its write and change times from a stat result and compares two such
 * snapshots, the times to the nanosecond.
 */
#include "platform/core/FileVersion.h"

namespace platform {

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

FileVersion FileVersion::Of(const struct stat& info) {
    FileVersion version;
    version.size = static_cast<uint64_t>(info.st_size);
    version.modified = info.st_mtim;
    version.changed = info.st_ctim;
    return version;
}

bool operator==(const FileVersion& a, const FileVersion& b) {
    // Size alone would miss a rewrite of equal length; the times tell it.
    return a.size == b.size && SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

bool ReadFileVersion(int fd, FileVersion& version) {
    struct stat info {};
    // On failure `version` keeps whatever the caller had in it.
    if (::fstat(fd, &info) != 0)
        return false;
    version = FileVersion::Of(info);
    return true;
}

}  // namespace platform
