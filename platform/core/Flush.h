#pragma once
// Flushing what was written to the disk itself. A rename or a close only reaches the page cache:
// after a power cut the file may be missing, empty or half written although the program went on as
// if it were safe. Whoever moves a file into place, or tells the user that it is written, flushes it
// and its folder first.

#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

namespace platform {

// The data and size of the file open on `fd` (`path` names it in an error).
Status FlushDescriptor(const UniqueFd& fd, const std::string& path);
// The same for the file at `path`.
Status FlushFile(const std::string& path);
// The folder's entries: a file made, renamed or removed in it. A file system that cannot flush a
// folder (it answers EINVAL) has nothing more to do; one whose server may take a folder's flush for
// nothing flushes a file of it too (FlushNamesThroughAFile).
Status FlushFolder(const std::string& folder);
// After a folder's own flush: where its file system's flush may not reach the disk (FUSE, a network
// file system: SyncfsReachesTheDisk), a new file made in the folder (without a name where the
// system can) and flushed, whose flush commits the folder's names with it; nothing elsewhere.
// `path` names the folder in errors.
Status FlushNamesThroughAFile(const UniqueFd& folder, const std::string& path);
// Everything written to the file system that holds `folder`, data and folders alike (syncfs): one
// call after a bulk of files (an extraction) costs far less than a flush of each file and folder.
// Fails with the system's reason when a write-back failed.
Status FlushFileSystemOf(const std::string& folder);
// The same for the file system on `device` (st_dev), reached through `folder` while that lies on
// it, else through a mount point of it the mount table lists (the folder moved away, a link to
// another disk put at its path meanwhile): never another file system. A failure where no mount of
// it can be reached (unmounted lazily while a file of it is open; a btrfs subvolume, whose files
// tell a device the table does not list, moved away): nothing shows it written.
Status FlushFileSystemOn(uint64_t device, const std::string& folder);
// The names given in the folder open on `folder`, the last of them `path`, on the disk where its
// file system's flush (syncfs) may not reach it: the folder flushed, then the file at `path` again,
// whose flush takes the names before it to the disk where the file system's server takes a
// folder's flush for nothing (bindfs does). A folder reached only to be written in (EBADF) or that
// takes no flush (EINVAL) has nothing more to do. Where the file is no longer there (moved away or
// removed meanwhile) or cannot be read, a new file made in the folder is flushed in its place
// (FlushNamesThroughAFile): an older file, untouched since its last flush, would take nothing
// along. The first flush that failed is the error, and so is a file that could not be opened for
// want of descriptors.
Status FlushNamesIn(const UniqueFd& folder, const std::string& path);
// Whether the file system of `fd` is a local disk's whose flush (syncfs) reaches the disk: ext2-4,
// XFS, btrfs, f2fs and tmpfs (nothing to flush). False elsewhere and when it cannot be told: a FUSE
// file system passes syncfs to its server only where the server asks for it, and a network file
// system's server keeps its own cache; there each file is flushed itself (fsync) before its name,
// and each folder after its names.
bool SyncfsReachesTheDisk(const UniqueFd& fd);
// Whether closing a file written on the file system of `fd` can report nothing its writes did not:
// true on the same local file systems, whose files take no flush at their last close, false
// elsewhere (a network or FUSE file system reports a failed write-back there) and when it cannot
// be told. Such a file may be closed on another thread without its close checked.
bool CloseReportsNothing(const UniqueFd& fd);
// Both of them, from one look at the file system.
struct FileSystemFlushes {
    bool syncfsReaches = false;
    bool closeReportsNothing = false;
};
FileSystemFlushes FlushesOf(const UniqueFd& fd);

}  // namespace platform
