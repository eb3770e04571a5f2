#pragma once
// What tells one file from another: the file system that holds it and its number there. A file
// renamed or moved within its file system keeps it; another file put in its place has another.
// And whether a path still leads to a file or a folder known by it: a folder held open whose path
// may have been moved away or given a link in its place meanwhile.

#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

struct stat;

namespace platform {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
    // False for the empty value ({}): nothing was seen, there is nothing to compare with.
    bool IsKnown() const { return inode != 0; }
};

// The identity of the file `st` tells.
FileIdentity IdentityOf(const struct stat& st);
// The identity of the file open on `fd`; a failure names `path`.
Result<FileIdentity> IdentityOf(const UniqueFd& fd, const std::string& path);
// The same, or the empty value where it cannot be looked at (nothing to compare with).
FileIdentity IdentityOrNone(const UniqueFd& fd);

// Whether the path `path` names the file `identity`, reached as RootFolder::Open reaches a folder
// (a link on the way followed only as the link rule allows it) with no link at the name itself.
// False where the path leads nowhere or through a link refused; the failure where it cannot be
// looked at (a folder on it not searchable). A path too long for one look-up is looked at a part
// at a time.
Result<bool> PathNames(const std::string& path, const FileIdentity& identity);
// The same for a folder, reached whole as RootFolder::Open reaches it: a link at its own name too.
Result<bool> PathReachesFolder(const std::string& folder, const FileIdentity& identity);

// Whether the path `path` is seen to hold the folder open on `folder`: not where it leads to
// another folder or none (one moved away, a link put in its place), nor where it cannot be looked
// at (a folder on it no longer searchable): nothing shows what is put in the folder at its place.
// With `linkAtName`, a link at the folder's own name is followed as the link rule allows it
// (PathReachesFolder), else the name itself must hold the folder (PathNames). The failure only
// where the look had no descriptor to look with, which says nothing of the path.
Result<bool> PathHoldsFolder(const std::string& path, const UniqueFd& folder, bool linkAtName);
// The same for the folder `folder` tells (the empty value: none).
Result<bool> PathHoldsFolder(const std::string& path, const FileIdentity& folder, bool linkAtName);

}  // namespace platform
