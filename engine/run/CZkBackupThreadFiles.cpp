#include "engine/run/CZkBackupThread.h"

#include "engine/run/ArchiveFiles.h"

bool CZkBackupThread::DeleteNewCatalogueLeftovers(const std::string& folder, const std::string& prefix) {
    // The prefix holds the project's name as it stands: never read as a pattern.
    return engine::DeleteFilesIn(folder,
                                 [&](const std::string& name) { return name.starts_with(prefix) && name.ends_with(".tmp"); });
}
