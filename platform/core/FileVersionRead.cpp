#include "platform/core/FileVersionRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

bool SameTimes(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

const char* ReadChangeName(ReadChange change) {
    switch (change) {
    case ReadChange::None: return "Steady";
    case ReadChange::Grown: return "Grown";
    case ReadChange::Cut: return "Cut";
    case ReadChange::Rewritten: return "Rewritten";
    case ReadChange::Replaced: return "Replaced";
    case ReadChange::Deleted: return "Deleted";
    }
    return "?";
}

FileVersionReader::FileVersionReader(int fd, std::string_view path, const FileVersion& opened, std::string_view head,
                                     bool headIsWhole)
    : m_fd(fd),
      m_path(path),
      m_opened(opened),
      // a head read after the open saw the size may hold bytes the file took on since: not this version's
      m_head(head.substr(0, static_cast<size_t>(std::min<uint64_t>(head.size(), opened.size)))),
      m_headIsWhole(headIsWhole) {}

Result<size_t> FileVersionReader::Read(uint8_t* data, size_t size) {
    if (m_read >= m_opened.size || m_endMet)
        return size_t{0};
    size = static_cast<size_t>(std::min<uint64_t>(size, m_opened.size - m_read));
    size_t given = 0;
    if (m_read < m_head.size()) {
        given = std::min(size, m_head.size() - static_cast<size_t>(m_read));
        std::memcpy(data, m_head.data() + m_read, given);
        m_read += given;
        if (given == size)
            return given;
    }
    // A head that reached the file's end when it was read is the whole file as it was then: a
    // small file (most files a backup stores) is taken so, without a second read.
    if (m_headIsWhole) {
        m_endMet = m_read < m_opened.size;
        return given;
    }
    for (;;) {
        const ssize_t n = ::pread(m_fd, data + given, size - given, static_cast<off_t>(m_read));
        if (n > 0) {
            m_read += static_cast<uint64_t>(n);
            return given + static_cast<size_t>(n);
        }
        if (n == 0) {
            m_endMet = true;  // cut below the size its open saw
            return given;
        }
        if (errno != EINTR)
            return Error::FromErrno("reading", std::string(m_path));
    }
}

Status FileVersionReader::ReadAgain(const std::function<void(const uint8_t* data, size_t size)>& consume) const {
    constexpr size_t kBlock = 256 * 1024;
    std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(m_read, kBlock)));
    for (uint64_t at = 0; at < m_read;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(m_read - at, kBlock));
        const ssize_t n = ::pread(m_fd, block.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::FromErrno("reading", std::string(m_path));
        if (n == 0)
            break;
        consume(block.data(), static_cast<size_t>(n));
        at += static_cast<uint64_t>(n);
    }
    return {};
}

Result<FileVersionRead> FileVersionReader::End() const { return LookAfterRead(m_fd, m_path, m_opened, m_read, m_endMet); }

Result<FileVersionRead> LookAfterRead(int fd, std::string_view path, const FileVersion& opened, uint64_t bytesRead,
                                      bool endMet) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Error::FromErrno("reading", std::string(path));
    const FileVersion now = FileVersion::Of(info);
    FileVersionRead read{opened, bytesRead, ReadChange::None};
    if (endMet || bytesRead < opened.size || now.size < opened.size) {
        read.change = ReadChange::Cut;
    } else if (now.size > opened.size) {
        read.change = ReadChange::Grown;
    } else if (info.st_nlink == 0 && SameTimes(now.modified, opened.modified)) {
        // Unchanged bytes and write time, and no name left: the file lost its name (its change time
        // moves with its link count), as when a save puts a new file in its place or it is deleted.
        struct stat named {};
        const bool nameHoldsAFile =
            ::lstat(std::string(path).c_str(), &named) == 0 || (errno != ENOENT && errno != ENOTDIR);
        read.change = nameHoldsAFile ? ReadChange::Replaced : ReadChange::Deleted;
    } else if (!(now == opened)) {
        read.change = ReadChange::Rewritten;
    }
    return read;
}

}  // namespace platform
