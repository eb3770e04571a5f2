/*
 * Takes hold of an open folder and asks the system about it once, in the constructor that the Hold
 * overloads lead to. The answers then stay fixed; only the sweep flag changes later, which is why
 * a const, shared value can still sweep.
 */
#include "platform/core/TargetFolder.h"

#include <utility>

#include "platform/core/FileSystem.h"
#include "platform/core/Flush.h"
#include "platform/core/TempFiles.h"

namespace platform {

std::shared_ptr<const TargetFolder> TargetFolder::Hold(UniqueFd fd) {
    return Hold(std::make_shared<const UniqueFd>(std::move(fd)));
}

std::shared_ptr<const TargetFolder> TargetFolder::Hold(UniqueFd fd, const FileIdentity& identity) {
    return std::make_shared<const TargetFolder>(std::make_shared<const UniqueFd>(std::move(fd)), identity);
}

std::shared_ptr<const TargetFolder> TargetFolder::Hold(std::shared_ptr<const UniqueFd> fd) {
    return std::make_shared<const TargetFolder>(std::move(fd));
}

TargetFolder::TargetFolder(std::shared_ptr<const UniqueFd> fd, FileIdentity identity)
    : m_fd(fd ? std::move(fd) : std::make_shared<const UniqueFd>()) {
    // A null pointer was replaced by an empty descriptor above, so m_fd can be dereferenced
    // unchecked.
    if (!m_fd->IsOpen())
        return;
    m_identity = identity.IsKnown() ? identity : IdentityOrNone(*m_fd);
    const FileSystemFlushes flushes = FlushesOf(*m_fd);
    m_syncfsReaches = flushes.syncfsReaches;
    m_closesQuietly = flushes.closeReportsNothing;
    m_takesModes = MadeFilesTakeTheirMode(*m_fd);
}

void TargetFolder::SweepOnce(const std::string& path) const {
    // The exchange lets one thread through; others return at once, perhaps before the sweep ends.
    if (IsOpen() && !m_swept.exchange(true, std::memory_order_relaxed))
        RemoveStaleTempFilesOnce(m_fd->Get(), path, m_identity);
}

}  // namespace platform
