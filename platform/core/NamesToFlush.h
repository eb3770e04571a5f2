#pragma once
// Files written and named one by one (an archive window's extraction), taken to the disk with their
// names once the bulk is done, each by its own file system (a disk mounted inside the target
// folder, a FUSE mirror): one flush (syncfs) of each file system where that reaches the disk;
// elsewhere (FUSE, a network file system) each file was flushed before its name (its writer's part,
// see SyncfsReachesTheDisk), and each folder named in is flushed with the last file named there
// (FlushNamesIn). Folders and file systems are kept by their paths, not held open: nothing noted
// holds a descriptor below the target.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

namespace platform {

class NamesToFlush {
public:
    // Notes the file named `path` (a whole path) on the file system of `fileSystem` (any descriptor
    // on it: the file's folder). Whether its flush reaches the disk is asked once for each.
    void Named(const UniqueFd& fileSystem, const std::string& path);
    // Flushes every file system and folder noted and forgets them: the error of the first flush
    // that failed.
    Status Flush();

private:
    struct FileSystem {
        std::string folder;  // the last folder named in there
        bool syncfsReaches = true;
    };
    std::map<uint64_t, FileSystem> m_fileSystems;  // by device
    std::map<std::string, std::string> m_lastNamed;  // by folder, on a file system syncfs may not reach
};

}  // namespace platform
