// The end of a restore's extraction: what it wrote is flushed to the disk before the restore says
// it is complete, so that a power cut right after leaves the files it named restored.

#include <cerrno>
#include <set>

#include "common/FormatText.h"
#include "platform/core/Flush.h"
#include "engine/restore/CZkBkDiskReadThread.h"
#include "engine/restore/RestoreRoots.h"

std::vector<std::string> CZkBkDiskReadThread::RestoredRoots(const Roots& roots) {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const RestoreRoot& root : roots) {
        if (engine::IsPlainAbsoluteFolder(root.path) && seen.insert(root.path).second)
            paths.push_back(root.path);
    }
    return paths;
}

// One flush of each file system the root folders lie on costs far less than a flush of each file
// as it is written (a journal commit each): about 0.3 s against 30 s for 3,000 small files. The
// extraction's write-back pacer (Restore) has most of it written by then. Files that replaced
// others were flushed before they were named.
bool CZkBkDiskReadThread::FlushRestored(const Roots& roots, bool quietly) {
    bool flushed = true;
    for (const std::string& root : RestoredRoots(roots)) {
        const platform::Status status = platform::FlushFileSystemOf(root);
        if (status || status.GetError().SystemCode() == ENOENT)
            continue;
        flushed = false;
        if (!quietly)
            Fail(common::FormatText("The restored files could not be written to the disk: %s",
                                    status.GetError().Text().c_str()));
    }
    return flushed;
}
