#include "platform/core/FileUtil.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string ErrnoText(const std::string& path, int error) {
    if (error < 0)
        error = errno;
    return path + ": " + std::strerror(error);
}

bool SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
    close(fd);
    return ok;
}

Status RenameFile(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0)
        return Error::FromErrno("renaming " + from + " to", to);
    return {};
}

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file beside path, as a mkstemp pattern: the name cut short where the suffix
// would make it longer than a name may be.
std::string TempPattern(const std::string& path) {
    constexpr std::string_view kSuffix = ".XXXXXX";
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t room = NAME_MAX - kSuffix.size();
    return (path.size() - nameStart > room ? path.substr(0, nameStart + room) : path) + std::string(kSuffix);
}

}  // namespace

mode_t CurrentUmask() {
    FILE* status = std::fopen("/proc/self/status", "re");
    unsigned mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        }
        std::fclose(status);
    }
    return static_cast<mode_t>(mask);
}

Status RenamePath(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return Error::FromErrno("renaming " + from + " to", to);
    return {};
}

bool IsOwnFolder(const std::string& path, bool privateOnly) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (!privateOnly || (st.st_mode & 077) == 0);
}

Status RemoveFile(const std::string& path) {
    if (unlink(path.c_str()) != 0)
        return Error::FromErrno("removing", path);
    return {};
}

bool ReadWholeFile(const std::string& path, std::string& content, std::string* error, uint64_t sizeLimit) {
    content.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, ErrnoText(path));
        return false;
    }
    const auto refuse = [&](const std::string& text) {
        SetError(error, text);
        close(fd);
        content.clear();
        return false;
    };
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return refuse(ErrnoText(path));
    if (!S_ISREG(st.st_mode))
        return refuse(path + ": not a regular file");
    const auto tooLarge = [&] { return refuse(path + ": larger than " + std::to_string(sizeLimit) + " bytes"); };
    if (static_cast<uint64_t>(st.st_size) > sizeLimit)
        return tooLarge();
    if (st.st_size > 0)
        content.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return refuse(ErrnoText(path));
        }
        // The size told at the start does not bind a file that grows (or one of /proc, told as 0).
        if (content.size() + static_cast<size_t>(n) > sizeLimit)
            return tooLarge();
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(const char* action, const std::string& path) {
    const int error = errno;
    m_error = ErrnoText(path, error);
    m_failure = platform::Error(action, path, error);
    Discard();
    return false;
}

bool AtomicFile::Open(const std::string& path, mode_t mode, Durability durability) {
    Discard();
    m_error.clear();
    m_failure = {};
    m_path = path;
    m_durability = durability;
    m_modificationTime.reset();
    m_tempPath = TempPattern(path);
    m_fd = mkostemp(m_tempPath.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_tempPath.clear();
        return Fail("creating", path);
    }
    if (mode == kKeepMode) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            mode = 0666 & ~CurrentUmask();
        }
    }
    if (fchmod(m_fd, mode) != 0)
        return Fail("creating", m_tempPath);
    return true;
}

bool AtomicFile::Write(std::string_view data) {
    if (m_fd < 0) {
        if (m_error.empty()) {
            m_error = m_path + ": not open for writing";
            m_failure = platform::Error("writing", m_path, "not open for writing");
        }
        return false;
    }
    while (!data.empty()) {
        const ssize_t n = write(m_fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail("writing", m_tempPath);
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool AtomicFile::Commit() {
    if (m_fd < 0) {
        if (m_error.empty()) {
            m_error = m_path + ": not open for writing";
            m_failure = platform::Error("writing", m_path, "not open for writing");
        }
        return false;
    }
    const bool crashSafe = m_durability == Durability::crashSafe;
    if (crashSafe && fsync(m_fd) != 0)
        return Fail("writing", m_tempPath);
    if (m_modificationTime) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {*m_modificationTime, 0}};
        futimens(m_fd, times);  // a time the file system cannot hold is not worth failing for
    }
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        m_fd = -1;
        return Fail("writing", m_tempPath);
    }
    if (rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        return Fail("renaming", m_path);
    m_tempPath.clear();
    if (crashSafe)
        SyncFolder(FolderOf(m_path));
    return true;
}

void AtomicFile::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool WriteFileAtomic(const std::string& path, std::string_view content, std::string* error, mode_t mode) {
    AtomicFile file;
    if (file.Open(path, mode) && file.Write(content) && file.Commit())
        return true;
    SetError(error, file.Error());
    return false;
}

std::string MakeTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    static thread_local std::mt19937 random{std::random_device{}()};
    std::string base = folder;
    if (base.empty())
        base = ".";
    if (base.back() != '/')
        base += '/';
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(random() & 0xFFFFF));
        const std::string path = base + prefix + digits + suffix;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

}  // namespace platform
