#include "platform/core/FileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool FileReader::Open(const std::string& path) {
    Close();
    m_path = path;
    m_error = {};
    m_fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!m_fd) {
        m_error = Error::FromErrno("reading", path);
        return false;
    }
    struct stat info {};
    const bool queried = ::fstat(m_fd.Get(), &info) == 0;
    if (!queried || !S_ISREG(info.st_mode)) {
        m_error = queried ? Error("reading", path, "not a regular file") : Error::FromErrno("reading", path);
        Close();
        return false;
    }
    return true;
}

long FileReader::Read(void* buffer, size_t size) {
    if (!m_fd) {
        m_error = Error("reading", m_path, "not open");
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd.Get(), buffer, size);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR) {
            m_error = Error::FromErrno("reading", m_path);
            return -1;
        }
    }
}

}  // namespace platform
