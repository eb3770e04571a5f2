#pragma once
// The mounted file systems as the kernel lists them in mountinfo (read by libmount), the mount that
// holds a path, and the places a folder is seen at. A drive of this program is a mounted file
// system; its root is the mount point.

#include "platform/core/Error.h"
#include "platform/core/SystemTree.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MountInfo {
    int id = 0;
    int parentId = 0;
    unsigned major = 0;  // the device number as the kernel reports it (0 for most virtual file systems)
    unsigned minor = 0;
    std::string root;        // the folder of the file system that is mounted (not "/" for bind mounts)
    std::string mountPoint;  // unescaped, without trailing '/' except for "/" itself
    std::string options;
    std::string fsType;      // "ext4", "nfs4", "fuse.sshfs", ...
    std::string source;      // "/dev/sdb1", "server:/export", "tmpfs", ...
    std::string superOptions;
    // An overlay's lower folders and its upper one, the folders it shows as one (ReadOverlayLayers):
    // those named by an absolute path, their links resolved as the kernel resolved them at the
    // mount; apart, those named by a relative path, taken from the working folder of the program
    // that mounted it, which the table does not say. A FUSE mirror of a folder (bindfs) has that
    // folder as its one layer, as an overlay of it alone would, while the folder at its source path
    // is the one it shows (its top has that folder's inode number). Both empty for any other mount.
    std::vector<std::string> layers;
    std::vector<std::string> relativeLayers;
};

// Fills an overlay mount's `layers` and `relativeLayers` from its options ("lowerdir=/a:/b",
// "upperdir=/u", "lowerdir+=", "datadir+="; libmount has undone the kernel's octal escapes).
// The same for a FUSE mirror (listed as "fuse" or "fuse.bindfs", its source an existing folder
// whose inode number its top, on the mount's own device, shows): that folder. ReadMounts does it
// for each mount it reads: the links of the layers are resolved once for the table, not for each
// folder looked up in it.
void ReadOverlayLayers(MountInfo& mount);

// Every mount of the tree in the kernel's order (parents before the mounts above them); the reason
// when the table cannot be read (libmount not loaded, mountinfo missing or unreadable). A line that
// is not a mount is passed over.
Result<std::vector<MountInfo>> ReadMounts(const SystemTree& tree = SystemTree::Current());

// The mount that holds an absolute path: the one with the longest mount point that contains it,
// the last listed when several are stacked on the same point. On the host tree, links in the
// existing part of the path are resolved first, so a link into another mount finds that mount.
// Nothing for a relative path or when mountinfo cannot be read.
std::optional<MountInfo> FindMount(const std::string& path, const SystemTree& tree = SystemTree::Current());
std::optional<MountInfo> FindMount(const std::string& path, const std::vector<MountInfo>& mounts,
                                   const SystemTree& tree = SystemTree::Current());

// Every place the folder at `canonicalPath` (an absolute path without links, "." or "..") is seen
// at, as the mount table has it: the path itself, and each other place that shows the same folder
// of the same file system (a bind mount of it or of a folder above it, the device mounted twice, a
// layer of an overlay it is shown through, an overlay it is a layer of or lies in a layer of, a
// FUSE mirror taken as an overlay of the folder it mirrors),
// unless another mount hides that place; followed through as many mounts as show it (an overlay's
// layer that is itself an overlay or a bind mount, an overlay of an overlay). The path alone when no
// mount holds it.
struct SeenFolder {
    std::vector<std::string> places;
    // The layers of the overlays it is shown through that the table names by a relative path (taken
    // from the working folder of the program that mounted them): the folders they show cannot be
    // known. Not those of an overlay mounted at "/" (a container's root file system, whose layers
    // were named outside what this system shows).
    std::vector<std::string> unknownLayers;
};
SeenFolder SeeFolder(const std::string& canonicalPath, const std::vector<MountInfo>& mounts);
// SeeFolder's places alone.
std::vector<std::string> PlacesOfFolder(const std::string& canonicalPath, const std::vector<MountInfo>& mounts);

// True when the path lies at or below the folder (both absolute, compared by whole components).
bool IsPathInside(const std::string& path, const std::string& folder);

}  // namespace platform
