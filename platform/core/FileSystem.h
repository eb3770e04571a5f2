#pragma once
// Questions about paths and changes to the tree of files and folders: what is at a path, making,
// re-moding and removing files and folders, and the safe tree delete. Code outside platform/ asks
// here instead of calling the system.
//
// Failures come back as Status or Result with the action, the path and the system's reason; the
// error's SystemCode() is the errno value (ENOENT: nothing at that path).

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

namespace platform {

// Permission bits (and, in a queried mode, the file type) as the system gives them.
using FileMode = mode_t;

struct PathInfo {
    enum class Kind {
        File,    // a regular file
        Folder,
        Link,    // only when links are not followed
        Other,   // a FIFO, socket or device
    };
    Kind kind = Kind::Other;
    uint64_t size = 0;
    FileMode mode = 0;  // type and permission bits
    uint32_t owner = 0;
    uint32_t group = 0;
    uint64_t device = 0;     // the file system that holds it
    int64_t mtimeSeconds = 0;  // UTC seconds since 1970
};

enum class Links {
    Follow,    // a link answers for what it points to
    NoFollow,  // a link answers for itself
};

Result<PathInfo> QueryPath(const std::string& path, Links links = Links::Follow);
// What stands at `name` in the folder open on `folder`, a link answering for itself; `path` names
// it in a failure.
Result<PathInfo> QueryPathIn(const UniqueFd& folder, const std::string& name, const std::string& path);
// The same of what an open descriptor refers to; `path` names it in a failure.
Result<PathInfo> QueryDescriptor(const UniqueFd& fd, const std::string& path);
// Re-modes or re-owns what the descriptor refers to (the permission bits of `mode`).
Status SetDescriptorMode(const UniqueFd& fd, FileMode mode, const std::string& path);
Status SetDescriptorOwner(const UniqueFd& fd, uint32_t owner, uint32_t group, const std::string& path);
// True when this process may give files away to other users (it runs as root).
bool MayGiveFilesAway();
// Whether a file made in the folder open on `fd` gets the permission bits it is made with, less the
// umask: the folder has no default ACL, whose entries would stand in for the umask. False when it
// cannot be told (a folder opened only to reach it).
bool MadeFilesTakeTheirMode(const UniqueFd& fd);

// What a folder just made is given at once: its owner (when `owned`) and its mode.
struct FolderMaking {
    FileMode mode = 0700;
    bool owned = false;
    uint32_t owner = 0;
    uint32_t group = 0;
};
// Gives the folder open on `fd`, just made, its owner (when `making.owned`), then its mode, which
// it gets also where the owner is refused (a file system that refuses chown). The result is the
// owner's: a mode that cannot be given leaves the folder as it was made.
Status GiveMadeFolder(const UniqueFd& fd, const FolderMaking& making, const std::string& path);

// True when something is at the path; a link counts only when it leads somewhere.
bool PathExists(const std::string& path);
// True when the path is a folder or a link to one.
bool IsFolder(const std::string& path);
// True when the path is a folder that can be opened for listing now.
bool CanListFolder(const std::string& path);
// Success when this process may make and remove entries in the folder now; else why not.
Status CheckWritableFolder(const std::string& path);

// Makes one folder (its parent must exist); fails with EEXIST when anything is at the path.
Status MakeFolder(const std::string& path, FileMode mode = 0777);
// Makes the folder and every missing folder above it; an existing folder is success.
Status MakeFolders(const std::string& path, FileMode mode = 0777);
// A folder private to this user (0700): the missing levels are made so, and the folder itself,
// when it exists with access for others, is tightened to 0700. Folders above it that existed
// are left as they are. The folder itself is made, opened and tightened without following a
// link: a link at its name is refused (ELOOP, LinkAtPrivateFolder) and left as it is, and so is
// a folder that belongs to another user (EPERM, PrivateFolderOfOtherUser): whoever owns it may
// read and swap what the program keeps there. The folder comes back open, for the caller to
// reach what is inside through the descriptor rather than through the name again.
Result<UniqueFd> OpenPrivateFolder(const std::string& path);
// The same for the folder `name` (a plain name) in the folder open on `above`, a private folder of
// the program held open (the program home's work folders): `path` names it in errors.
Result<UniqueFd> OpenPrivateFolderIn(const UniqueFd& above, const std::string& name, const std::string& path);
// OpenPrivateFolder without keeping the folder open.
Status MakePrivateFolder(const std::string& path);
// Success when a private folder stands at the path now: a folder of this user's own, not a link,
// with no access for others. Nothing is made or changed.
Status CheckPrivateFolder(const std::string& path);
// True when the failure's reason is LinkAtPrivateFolder, PrivateFolderOfOtherUser or HeldFolderMoved
// (ErrorReasons.h): something stands at a private folder's name that the program must not use at
// all (a failure to make it is not one).
bool IsUnsafePrivateFolder(const Error& error);
// Makes a new folder of mode 0700 in `parent` (which must exist) named `prefix` followed by six
// characters that no folder there had, and returns its path: a place no one else has seen.
Result<std::string> MakeUniqueFolder(const std::string& parent, const std::string& prefix);
Status SetMode(const std::string& path, FileMode mode);
// Removes a file or a link (never what the link points to); a folder is refused (EISDIR).
Status RemoveFile(const std::string& path);
// Removes an empty folder.
Status RemoveFolder(const std::string& path);

// Told the full path of each item as the tree delete lists it, and again just before it deletes
// it; false stops the delete there (the result is then a failure with ECANCELED). Progress
// displays and stop buttons use it. (FolderEraser.h offers the same walk step by step.)
using RemoveTreeHook = std::function<bool(const std::string& path)>;

// Deletes everything below the folder and keeps the folder itself (it may be named through a
// link). The walk never follows a link (a link inside is removed as a link) and never enters a
// file system mounted inside, whose mount point stays; sub-folders are opened relative to their
// parent, so a link swapped in during the walk cannot lead outside either. What can be deleted is
// deleted; the first failure is the result.
Status RemoveTreeContents(const std::string& folder, const RemoveTreeHook& hook = {});
// As RemoveTreeContents, then the folder itself; a file or a link at the path is simply removed.
Status RemoveTree(const std::string& path, const RemoveTreeHook& hook = {});
// As RemoveTree for the entry `name` (a plain name) of the folder open on `folder`, reached relative
// to it; `path` names it.
Status RemoveTreeIn(const UniqueFd& folder, const std::string& name, const std::string& path);

// Whether a link may be followed to what it names: only when the link is this process's own, or
// its owner owns the target too (the rule of the kernel's protected_symlinks, for every folder).
// A user who can plant a link in a tree a more privileged run reads must not reach through it what
// only that run may read.
bool MayFollowLink(uint32_t linkOwner, uint32_t targetOwner);
// (A link not followed fails with ErrorReason::LinkNotFollowed.)
// True when both paths lead to the same file or folder (links followed); false when either is missing.
bool SameFile(const std::string& a, const std::string& b);
// The path with every link followed and "." and ".." resolved (realpath); a failure when the path
// or a folder on its way is missing.
Result<std::string> RealPath(const std::string& path);
// The path made absolute against the working folder, with "." and ".." and repeated "/" resolved
// by their text alone (links are not looked at).
std::string AbsolutePath(const std::string& path);

}  // namespace platform
