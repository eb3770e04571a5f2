#include "platform/zip/ZipEntrySource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Error.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipTestHooks.h"

namespace platform::zip {

namespace {

[[noreturn]] void Fail(const char* action, const std::string& path, int error = errno) {
    throw CZipException(CZipException::fileError, Error(action, path, error));
}

}  // namespace

ZipFileSource::ZipFileSource(const std::string& path) : m_path(path) {
    // non-blocking, so that a FIFO in place of a file is refused instead of waited for
    m_ownFd.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!m_ownFd)
        Fail("opening", path);
    m_fd = m_ownFd.Get();
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        Fail("opening", path);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw CZipException(CZipException::fileError, Error("opening", path, "not a regular file"));
    m_mode = st.st_mode;
    m_size = static_cast<uint64_t>(st.st_size);
    m_modificationTime = st.st_mtime;
    m_version = FileVersion::Of(st);
    m_owner = {static_cast<uint32_t>(st.st_uid), static_cast<uint32_t>(st.st_gid)};
}

ZipFileSource::ZipFileSource(const std::string& path, const ExclusiveReadFile& opened)
    : m_path(path),
      m_fd(opened.fd.Get()),
      m_head(opened.Head()),
      m_headIsWhole(opened.headSize < kExclusiveReadHead && opened.headSize >= opened.size),
      m_mode(static_cast<mode_t>(opened.mode)),
      m_size(opened.size),
      m_modificationTime(opened.modificationTime),
      m_version(opened.version),
      m_owner{opened.uid, opened.gid} {
    if (!S_ISREG(m_mode))
        throw CZipException(CZipException::fileError, Error("opening", path, "not a regular file"));
}

ZipFileSource::ZipFileSource(const std::string& path, mode_t mode, time_t modificationTime, ZipUnixOwner owner)
    : m_path(path), m_mode(mode), m_modificationTime(modificationTime), m_owner(owner) {
    if (!S_ISDIR(m_mode))
        throw CZipException(CZipException::fileError, Error("opening", path, "not a folder"));
}

ZipFileSource::~ZipFileSource() = default;

bool ZipFileSource::IsFolder() const { return S_ISDIR(m_mode); }

size_t ZipFileSource::Read(uint8_t* data, size_t size) {
    if (IsFolder())
        return 0;
    size_t given = 0;
    if (m_offset < m_head.size()) {
        given = std::min(size, m_head.size() - static_cast<size_t>(m_offset));
        std::memcpy(data, m_head.data() + m_offset, given);
        m_offset += given;
        if (given == size)
            return given;  // else the head is used up
    }
    // A head shorter than the read test asked for, and not shorter than the file's size when tested,
    // was the whole file when it was read: that read already found its end. A file this small is
    // taken as it was then, without a second read (most files a backup stores are this small). A
    // short read that stopped before the size (a file system that gives less than asked) reads on.
    if (m_headIsWhole) {
        if (given == 0)
            CheckUnchanged();
        return given;
    }
    for (;;) {
        const ssize_t n = pread(m_fd, data + given, size - given, static_cast<off_t>(m_offset));
        if (n > 0 || (n == 0 && given > 0)) {
            m_offset += static_cast<uint64_t>(n);
            return given + static_cast<size_t>(n);
        }
        if (n == 0) {
            CheckUnchanged();
            return 0;
        }
        if (errno != EINTR)
            Fail("reading", m_path);
    }
}

void ZipFileSource::CheckUnchanged() const {
    FileReadHook().Run(m_path);
    FileVersion now;
    if (!ReadFileVersion(m_fd, now))
        Fail("reading", m_path);
    if (m_offset != m_version.size || !(now == m_version))
        throw CZipException(CZipException::fileChanged, Error("reading", m_path, "changed while it was read"));
}

void ZipFileSource::Rewind() { m_offset = 0; }

size_t ZipMemorySource::Read(uint8_t* data, size_t size) {
    const size_t n = std::min(size, m_data.size() - m_position);
    std::memcpy(data, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

}  // namespace platform::zip
