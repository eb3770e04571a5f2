#include "platform/zip/ZipExtractTarget.h"

#include <cerrno>
#include <sys/stat.h>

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

}  // namespace platform::zip
