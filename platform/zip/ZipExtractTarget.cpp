#include "platform/zip/ZipExtractTarget.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileUtil.h"
#include "platform/core/Error.h"
#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {

[[noreturn]] void FileError(const char* action, const std::string& path, int error = errno) {
    throw CZipException(CZipException::fileError, Error(action, path, error));
}

void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0)
        return;
    struct stat st {};
    if (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    if (errno == EEXIST)
        throw CZipException(CZipException::fileError, Error("creating", path, "exists and is not a folder"));
    FileError("creating", path);
}

}  // namespace

std::string SafeRelativePath(const std::string& name, bool keepPath) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':') ||
        name.find('\0') != std::string::npos)
        throw CZipException(CZipException::unsafeName, name);
    std::string result;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            throw CZipException(CZipException::unsafeName, name);
        if (!part.empty() && part != ".") {
            if (!keepPath)
                result.clear();
            result += result.empty() ? part : "/" + part;
        }
        start = end + 1;
    }
    if (result.empty())
        throw CZipException(CZipException::unsafeName, name);
    return result;
}

void CreateFolders(const std::string& root, const std::string& relative) {
    MakeFolder(root);
    std::string path = root;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        path += '/';
        path.append(relative, start, end - start);
        MakeFolder(path);
        start = end + 1;
    }
}

ZipExtractTarget::ZipExtractTarget(const std::string& path) : m_path(path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    m_tempPath = MakeTempFile(folder, ".qbzip-");
    if (m_tempPath.empty())
        FileError("creating a file in", folder);
    m_fd = open(m_tempPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0) {
        const int error = errno;
        unlink(m_tempPath.c_str());
        FileError("opening", m_tempPath, error);
    }
}

ZipExtractTarget::~ZipExtractTarget() {
    if (m_fd >= 0) {
        close(m_fd);
        unlink(m_tempPath.c_str());
    }
}

void ZipExtractTarget::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            FileError("writing", m_path);
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void ZipExtractTarget::Commit(time_t modificationTime, mode_t mode) {
    if (fchmod(m_fd, mode) != 0)
        FileError("writing", m_path);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {modificationTime, 0}};
    futimens(m_fd, times);  // a time the file system cannot hold is not worth failing for
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0 || rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        unlink(m_tempPath.c_str());
        FileError("writing", m_path, error);
    }
}

}  // namespace platform::zip
