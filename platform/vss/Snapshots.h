#pragma once
// The snapshot service on Linux: frozen, read-only copies of a volume where the file system can
// make them (a btrfs subvolume's snapshot), and a plain "not supported" everywhere else.
//
// A volume here is the folder a snapshot is taken of: the top of the mounted file system or of the
// btrfs subvolume that holds a path, whichever is nearer to the path. Every call returns at once
// when the kernel has answered: a btrfs snapshot is made and deleted in one system call.

#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace platform::vss {

// The volume that holds a path (which need not exist: its nearest existing folder decides), with
// a trailing '/'. The answer is always the path itself or a folder above it, so the rest of the
// path can be read in a snapshot of the volume under the same names.
Result<std::string> VolumePathName(const std::string& path);

// Success when a snapshot can be taken of the folder and this user can delete it again: it is the
// top of a btrfs subvolume, and CanDeleteSnapshots holds there. Otherwise the error's system code
// is EOPNOTSUPP and its reason says why ("not supported on ext4"), or it carries the system's
// reason when the folder cannot be examined.
Status CheckSnapshotSource(const std::string& volume);

// What decides whether this process can delete a snapshot it makes of a volume. The kernel lets
// any owner of a subvolume snapshot it, but deleting a subvolume needs CAP_SYS_ADMIN, or the mount
// option user_subvol_rm_allowed together with write access to the snapshot, which is read-only
// until its owner clears the flag. A snapshot this user cannot delete would stay in the volume.
struct SnapshotDeleteFacts {
    bool privileged = false;           // CAP_SYS_ADMIN
    bool userSubvolRmAllowed = false;  // the volume's mount option
    bool ownsWritableVolume = false;   // the volume's top folder is this user's, with write and search for its owner
};
bool CanDeleteSnapshots(const SnapshotDeleteFacts& facts);

// Makes a read-only snapshot of the volume at `snapshot` (a path that does not exist yet, on the
// same btrfs file system).
Status CreateReadOnlySnapshot(const std::string& volume, const std::string& snapshot);

// Deletes a snapshot made by CreateReadOnlySnapshot, read-only as it is (an ordinary user's is made
// writable first, which only its owner can).
Status DeleteSnapshot(const std::string& snapshot);

// True when the folder is a btrfs subvolume or snapshot (tests and clean-up checks).
bool IsSubvolume(const std::string& path);

// Where this process keeps its snapshot `id` (a name part of letters and digits) of a volume:
// inside the volume, the one place on its file system sure to exist, as a hidden folder whose
// name says which process made it (see ProcessOwnerTag in platform/core/TempFiles.h).
std::string SnapshotFolder(const std::string& volume, const std::string& id);

// True for the name of a folder SnapshotFolder gives (its last part), whichever process made it.
bool IsSnapshotName(std::string_view name);

// Deletes the snapshots directly in the volume that a process now ended made (a program killed
// before it could delete them), and nothing else: not those of a live process, not a folder that
// is not a snapshot. Returns how many went (none from a volume that is not there); the first
// failure after every other was tried.
Result<size_t> RemoveStaleSnapshots(const std::string& volume);

}  // namespace platform::vss
