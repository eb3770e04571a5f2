/*
 * Cuts paths at the last '/' and at the last '.' of the name, by text alone; most functions here
 * put together the parts that Split returns.
 */
#include "common/PathText.h"

namespace common {

namespace {

struct SplitPath {
    std::string folder;
    std::string name;
    std::string ext;
};

SplitPath Split(const std::string& path) {
    SplitPath parts;
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.folder = path.substr(0, nameStart);
    const std::string fileName = path.substr(nameStart);
    const size_t dot = fileName.rfind('.');
    // A dot at position 0 belongs to the name. "/a/f.tar.gz" gives "/a/", "f.tar" and ".gz", while
    // ".bashrc" stays whole.
    if (dot == std::string::npos || dot == 0) {
        parts.name = fileName;
    } else {
        parts.name = fileName.substr(0, dot);
        parts.ext = fileName.substr(dot);
    }
    return parts;
}

}  // namespace

std::string GetFileDir(const std::string& path) {
    return Split(path).folder;
}

std::string GetFileNameExt(const std::string& path) {
    const SplitPath parts = Split(path);
    return parts.name + parts.ext;
}

std::string GetFileExt(const std::string& path) {
    return Split(path).ext;
}

std::string GetFileDrive(const std::string&) {
    return {};
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const SplitPath parts = Split(path);
    if (ext.empty())
        return parts.folder + parts.name;
    // "/a/f.txt" with either "bak" or ".bak" gives "/a/f.bak".
    return parts.folder + parts.name + (ext[0] == '.' ? ext : "." + ext);
}

std::string GetRelativeDir(const std::string& path, const std::string& prefix) {
    // A path shorter than the prefix simply does not match. "/a/b/c.txt" with the prefix "/a/"
    // leaves "b/c.txt" and so gives "b/".
    if (path.compare(0, prefix.size(), prefix) == 0)
        return GetFileDir(path.substr(prefix.size()));
    return GetFileDir(path);
}

std::string AddBackslash(const std::string& text) {
    if (text.empty() || text.back() == '/')
        return text;
    return text + '/';
}

std::string RemoveBackslash(const std::string& text) {
    if (text.size() > 1 && text.back() == '/')
        return text.substr(0, text.size() - 1);
    return text;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder adds no '/', so the name comes back alone and does not turn into a path
    // under the root.
    return AddBackslash(folder) + name;
}

}  // namespace common
