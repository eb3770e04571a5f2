#pragma once
// What tells one file from another: the file system that holds it and its number there. A file
// renamed or moved within its file system keeps it; another file put in its place has another.

#include <cstdint>

namespace platform {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
    // False for the empty value ({}): nothing was seen, there is nothing to compare with.
    bool IsKnown() const { return inode != 0; }
};

}  // namespace platform
