#include "platform/core/FolderPlace.h"

#include <algorithm>
#include <utility>
#include <sys/stat.h>

#include "platform/core/FileSystem.h"

namespace platform {

namespace {

std::vector<std::string> FolderNames(std::string_view path) {
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string_view name = path.substr(from, end - from);
        if (!name.empty() && name != ".")
            names.emplace_back(name);
        from = end + 1;
    }
    return names;
}

std::string JoinNames(const std::vector<std::string>& names, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += "/" + names[i];
    return path.empty() ? "/" : path;
}

bool IdentityAt(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    identity = IdentityOf(info);
    return true;
}

}  // namespace

std::string NormalFolderPath(std::string_view path) {
    const std::vector<std::string> names = FolderNames(path);
    if (!path.starts_with('/')) {
        std::string relative;
        for (const std::string& name : names)
            relative += (relative.empty() ? "" : "/") + name;
        return relative;
    }
    return JoinNames(names, names.size());
}

FolderPlace FolderPlace::Of(const std::string& path, const std::vector<MountInfo>& mounts) {
    const std::vector<std::string> names = FolderNames(path);
    FolderPlace place;
    // The deepest folder of the path that the file system reaches; the names below it are missing
    // (or cannot be searched: the same to the comparison).
    size_t reached = names.size();
    Result<std::string> real = RealPath(JoinNames(names, reached));
    while (!real && reached > 0)
        real = RealPath(JoinNames(names, --reached));
    place.m_missing.assign(names.begin() + static_cast<std::ptrdiff_t>(reached), names.end());
    if (!real)
        return place;  // not even "/": text alone
    // Each folder on the way down to it. The path is canonical: nothing on it is a link.
    const std::vector<std::string> canonical = FolderNames(*real);
    for (size_t depth = 0; depth <= canonical.size(); ++depth) {
        FileIdentity identity;
        if (!IdentityAt(JoinNames(canonical, depth), identity)) {
            // Gone meanwhile: what is below is text from here on.
            place.m_missing.insert(place.m_missing.begin(), canonical.begin() + static_cast<std::ptrdiff_t>(depth),
                                   canonical.end());
            break;
        }
        place.m_chain.push_back(identity);
    }
    if (!place.m_chain.empty()) {
        SeenFolder seen = SeeFolder(JoinNames(canonical, place.m_chain.size() - 1), mounts);
        place.m_places = std::move(seen.places);
        place.m_unknownLayers = std::move(seen.unknownLayers);
    }
    return place;
}

bool FolderPlace::IsWithin(const FolderPlace& other) const {
    if (other.m_missing.empty()) {
        // `other` exists: it is this folder, or one of the folders above it, if its identity is
        // among this one's chain (a bind mount shows a folder's identity at another path), or if
        // one of the places this folder is seen at lies in one of the places `other` is seen at
        // (this folder, or one above it, mounted inside `other`).
        if (other.m_chain.empty())
            return false;
        if (std::find(m_chain.begin(), m_chain.end(), other.m_chain.back()) != m_chain.end())
            return true;
        return std::any_of(m_places.begin(), m_places.end(), [&other](const std::string& place) {
            return std::any_of(other.m_places.begin(), other.m_places.end(),
                               [&place](const std::string& folder) { return IsPathInside(place, folder); });
        });
    }
    // `other` does not exist: only a folder that does not exist either can lie inside it, below
    // the same folder that exists and by the same names.
    if (m_chain.empty() != other.m_chain.empty() || (!m_chain.empty() && m_chain.back() != other.m_chain.back()))
        return false;
    return m_missing.size() >= other.m_missing.size() &&
           std::equal(other.m_missing.begin(), other.m_missing.end(), m_missing.begin());
}

}  // namespace platform
