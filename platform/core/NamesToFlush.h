#pragma once
// Names given to files, taken to the disk, each by its own file system (a disk mounted inside the
// target folder, a FUSE mirror): the one unit that flushes names, for the naming batches
// (NamingBatches) and for files named one by one (an archive window's extraction). Where a file
// system's flush (syncfs) reaches the disk, one flush of it after the names; elsewhere (FUSE, a
// network file system: SyncfsReachesTheDisk) each folder named in is flushed with the last file
// named there (FlushNamesIn), many at once. Each file's own data went to the disk before its name
// (AtomicFile's part).
//
// The folders whose names are flushed one by one are held by their descriptors (those the files
// were made in), not opened again by their paths: a folder moved away meanwhile is still the one
// flushed. At most kFoldersHeld of them wait for their flush at once: one more flushes those held
// first. A file system whose flush reaches the disk is known by a path, nothing of it held.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/TargetFolder.h"

namespace platform {

class NamesToFlush {
public:
    static constexpr size_t kFoldersHeld = 64;
    // The flushes of folders in flight at once: enough for a FUSE server's threads and the disk
    // below to take many in one commit.
    static constexpr size_t kFlushesAtOnce = 64;
    // Runs one flush that may open a descriptor: a caller short of descriptors may run it again
    // once it has some free (NamingBatches). Null: run once.
    using Look = std::function<Status(const std::function<Status()>& flush)>;

    explicit NamesToFlush(Look look = nullptr) : m_look(std::move(look)) {}

    // Notes the file named `path` (a whole path) in the folder held on `folder`, which tells its
    // file system and whether that file system's flush reaches the disk.
    void Named(const std::shared_ptr<const TargetFolder>& folder, const std::string& path);
    // The same by a caller that flushes the file systems whose flush reaches the disk itself
    // (NamingBatches): only a folder where that flush may not reach is noted.
    void NamedFile(const std::shared_ptr<const TargetFolder>& folder, const std::string& path);
    // The names noted in folders on file systems syncfs may not reach flushed and forgotten: the
    // error of the first flush that failed since the last call.
    Status FlushFolders();
    // FlushFolders, then each file system noted flushed once and forgotten: the first error.
    Status Flush();
    // For a caller that keeps no descriptor below its target between its works: FlushFolders now,
    // its error kept for the next FlushFolders or Flush.
    void LetGoOfFolders() { m_failed = FlushFolders(); }

private:
    struct FileSystem {
        std::string folder;  // the last folder named in there
        bool syncfsReaches = true;
    };
    struct LastNamed {
        std::shared_ptr<const TargetFolder> folder;
        std::string path;  // the last file named there
    };

    // Notes the folder (on a file system syncfs may not reach) with its last file named.
    void NoteFolder(const std::shared_ptr<const TargetFolder>& folder, const std::string& path);

    Look m_look;
    std::map<uint64_t, FileSystem> m_fileSystems;  // by device
    std::vector<LastNamed> m_lastNamed;            // on file systems syncfs may not reach
    std::unordered_map<const TargetFolder*, size_t> m_lastAt;  // in m_lastNamed, by folder
    std::weak_ptr<const TargetFolder> m_current;  // the folder of the last name noted
    Status m_failed;  // the first flush that failed, of folders flushed as more came
};

}  // namespace platform
