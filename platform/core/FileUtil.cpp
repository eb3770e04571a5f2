#include "platform/core/FileUtil.h"

#include <cerrno>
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

// The process umask, read without changing it (umask() itself would race with other threads).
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

}  // namespace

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

bool ReadWholeFile(const std::string& path, std::string& content, std::string* error) {
    content.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, ErrnoText(path));
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        content.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetError(error, ErrnoText(path));
            close(fd);
            content.clear();
            return false;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(const std::string& path) {
    m_error = ErrnoText(path);
    Discard();
    return false;
}

bool AtomicFile::Open(const std::string& path, mode_t mode) {
    Discard();
    m_error.clear();
    m_path = path;
    m_tempPath = path + ".XXXXXX";
    m_fd = mkostemp(m_tempPath.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_tempPath.clear();
        return Fail(path);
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
        return Fail(m_tempPath);
    return true;
}

bool AtomicFile::Write(std::string_view data) {
    if (m_fd < 0) {
        if (m_error.empty())
            m_error = m_path + ": not open for writing";
        return false;
    }
    while (!data.empty()) {
        const ssize_t n = write(m_fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(m_tempPath);
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool AtomicFile::Commit() {
    if (m_fd < 0) {
        if (m_error.empty())
            m_error = m_path + ": not open for writing";
        return false;
    }
    if (fsync(m_fd) != 0)
        return Fail(m_tempPath);
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        m_fd = -1;
        return Fail(m_tempPath);
    }
    if (rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        return Fail(m_path);
    m_tempPath.clear();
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
