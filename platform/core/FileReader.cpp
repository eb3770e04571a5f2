#include "platform/core/FileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileUtil.h"

namespace platform {

bool FileReader::Open(const std::string& path) {
    Close();
    m_path = path;
    m_error.clear();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        m_error = ErrnoText(path);
        return false;
    }
    struct stat info {};
    const bool queried = ::fstat(m_fd, &info) == 0;
    if (!queried || !S_ISREG(info.st_mode)) {
        m_error = queried ? path + ": not a regular file" : ErrnoText(path);
        Close();
        return false;
    }
    return true;
}

long FileReader::Read(void* buffer, size_t size) {
    if (m_fd < 0) {
        m_error = m_path + ": not open";
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR) {
            m_error = ErrnoText(m_path);
            return -1;
        }
    }
}

void FileReader::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

}  // namespace platform
