#include "platform/core/NamesToFlush.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Flush.h"

namespace platform {

namespace {

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

void NamesToFlush::Named(const UniqueFd& fileSystem, const std::string& path) {
    struct stat st {};
    const uint64_t device = fstat(fileSystem.Get(), &st) == 0 ? static_cast<uint64_t>(st.st_dev) : 0;
    auto found = m_fileSystems.find(device);
    if (found == m_fileSystems.end())
        found = m_fileSystems.emplace(device, FileSystem{{}, SyncfsReachesTheDisk(fileSystem)}).first;
    found->second.folder = FolderOfPath(path);
    if (!found->second.syncfsReaches)
        m_lastNamed[found->second.folder] = path;
}

Status NamesToFlush::Flush() {
    Status status;
    for (const auto& [folder, path] : m_lastNamed) {
        const UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        Status flushed = fd ? FlushNamesIn(fd, path) : Status(Error::FromErrno("opening", folder));
        if (!flushed && status)
            status = std::move(flushed);
    }
    for (const auto& [device, fileSystem] : m_fileSystems) {
        if (!fileSystem.syncfsReaches)
            continue;
        Status flushed = FlushFileSystemOf(fileSystem.folder);
        if (!flushed && status)
            status = std::move(flushed);
    }
    m_fileSystems.clear();
    m_lastNamed.clear();
    return status;
}

}  // namespace platform
