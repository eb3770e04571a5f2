#include "platform/zip/ZipExtractTarget.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/core/Error.h"
#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {

[[noreturn]] void FileError(const char* action, const std::string& path, int error = errno) {
    throw CZipException(CZipException::fileError, Error(action, path, error));
}

// An entry this large has its space asked for afresh: the figure counted down since the last
// question may be far off by then (other writers on the same file system).
constexpr uint64_t kFreshSpaceFor = uint64_t{64} << 20;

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

void ZipExtractFolders::Make(const std::string& path) {
    if (m_known.contains(path))
        return;
    if (mkdir(path.c_str(), 0777) != 0) {
        if (errno != EEXIST)
            FileError("creating", path);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw CZipException(CZipException::fileError, Error("creating", path, "exists and is not a folder"));
    }
    m_known.insert(path);
}

void ZipExtractFolders::Create(const std::string& root, const std::string& relative) {
    std::string path = root;
    if (!relative.empty()) {
        path += '/';
        path += relative;
    }
    if (m_known.contains(path))
        return;
    Make(root);
    path = root;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        path += '/';
        path.append(relative, start, end - start);
        Make(path);
        start = end + 1;
    }
}

void ZipExtractFolders::CreateAfresh(const std::string& root, const std::string& relative) {
    std::string path = root;
    m_known.erase(path);
    for (size_t start = 0; start < relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        path += '/';
        path.append(relative, start, end - start);
        m_known.erase(path);
        start = end + 1;
    }
    Create(root, relative);
}

bool ZipExtractSpace::Ask(const std::string& folder, Free& free) {
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0 || fs.f_frsize == 0)
        return false;
    free = {fs.f_bavail, fs.f_frsize};
    return true;
}

void ZipExtractSpace::Claim(const std::string& folder, uint64_t size, const std::string& target) {
    const auto known = m_free.find(folder);
    Free free;
    const bool counted =
        known != m_free.end() && size < kFreshSpaceFor && size / known->second.blockSize < known->second.blocks;
    if (counted) {
        free = known->second;
    } else if (!Ask(folder, free)) {
        m_free.erase(folder);
        return;
    }
    if (size / free.blockSize > free.blocks)
        throw CZipException(CZipException::fileError, Error("extracting", target, ENOSPC,
                                                             "not enough free space for " + std::to_string(size) + " bytes"));
    const uint64_t taken = size / free.blockSize + (size % free.blockSize != 0);
    free.blocks -= std::min(free.blocks, taken);
    m_free[folder] = free;
}

}  // namespace platform::zip
