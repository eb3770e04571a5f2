#include "platform/zip/ZipEntrySource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Error.h"
#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {

[[noreturn]] void Fail(const char* action, const std::string& path, int error = errno) {
    throw CZipException(CZipException::fileError, Error(action, path, error));
}

}  // namespace

ZipFileSource::ZipFileSource(const std::string& path) : m_path(path) {
    // non-blocking, so that a FIFO in place of a file is refused instead of waited for
    m_fd.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!m_fd)
        Fail("opening", path);
    struct stat st {};
    if (fstat(m_fd.Get(), &st) != 0)
        Fail("opening", path);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw CZipException(CZipException::fileError, Error("opening", path, "not a regular file"));
    m_mode = st.st_mode;
    m_size = static_cast<uint64_t>(st.st_size);
    m_modificationTime = st.st_mtime;
}

ZipFileSource::~ZipFileSource() = default;

bool ZipFileSource::IsFolder() const { return S_ISDIR(m_mode); }

size_t ZipFileSource::Read(uint8_t* data, size_t size) {
    if (IsFolder())
        return 0;
    for (;;) {
        const ssize_t n = read(m_fd.Get(), data, size);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            Fail("reading", m_path);
    }
}

void ZipFileSource::Rewind() {
    if (!IsFolder() && lseek(m_fd.Get(), 0, SEEK_SET) != 0)
        Fail("reading", m_path);
}

size_t ZipMemorySource::Read(uint8_t* data, size_t size) {
    const size_t n = std::min(size, m_data.size() - m_position);
    std::memcpy(data, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

}  // namespace platform::zip
