#pragma once
// The mounted file systems as the kernel lists them in mountinfo, and the mount that holds a path.
// A drive of this program is a mounted file system; its root is the mount point.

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
};

// Parses one mountinfo line; nothing for a line that is not one.
std::optional<MountInfo> ParseMountInfoLine(const std::string& line);

// Every mount of the tree in the kernel's order (parents before the mounts above them); an empty
// list when mountinfo cannot be read.
std::vector<MountInfo> ReadMounts(const SystemTree& tree = SystemTree::Current());

// The mount that holds an absolute path: the one with the longest mount point that contains it,
// the last listed when several are stacked on the same point. On the host tree, links in the
// existing part of the path are resolved first, so a link into another mount finds that mount.
// Nothing for a relative path or when mountinfo cannot be read.
std::optional<MountInfo> FindMount(const std::string& path, const SystemTree& tree = SystemTree::Current());
std::optional<MountInfo> FindMount(const std::string& path, const std::vector<MountInfo>& mounts,
                                   const SystemTree& tree = SystemTree::Current());

// True when the path lies at or below the folder (both absolute, compared by whole components).
bool IsPathInside(const std::string& path, const std::string& folder);

}  // namespace platform
