#include "platform/core/Mounts.h"

#include "platform/core/FileUtil.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace platform {

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo octal escapes.
std::string Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ResolvedPath(const std::string& path, const SystemTree& tree) {
    std::filesystem::path p(path);
    if (tree.IsHost()) {
        std::error_code ec;
        auto resolved = std::filesystem::weakly_canonical(p, ec);
        if (!ec)
            return WithoutTrailingSlash(resolved.string());
    }
    return WithoutTrailingSlash(p.lexically_normal().string());
}

}  // namespace

bool IsPathInside(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

std::optional<MountInfo> ParseMountInfoLine(const std::string& line) {
    std::istringstream in(line);
    MountInfo m;
    std::string devices;
    if (!(in >> m.id >> m.parentId >> devices >> m.root >> m.mountPoint >> m.options))
        return std::nullopt;
    if (std::sscanf(devices.c_str(), "%u:%u", &m.major, &m.minor) != 2)
        return std::nullopt;
    std::string field;
    while (in >> field && field != "-") {
        // optional fields (shared:N, master:N, ...) up to the separator
    }
    if (field != "-" || !(in >> m.fsType >> m.source))
        return std::nullopt;
    in >> m.superOptions;
    m.root = Unescape(m.root);
    m.mountPoint = WithoutTrailingSlash(Unescape(m.mountPoint));
    m.source = Unescape(m.source);
    return m;
}

std::vector<MountInfo> ReadMounts(const SystemTree& tree) {
    std::vector<MountInfo> mounts;
    const Result<std::string> content = ReadWholeFile(tree.Path("/proc/self/mountinfo"));
    if (!content)
        return mounts;
    std::istringstream in(*content);
    std::string line;
    while (std::getline(in, line)) {
        if (auto m = ParseMountInfoLine(line))
            mounts.push_back(std::move(*m));
    }
    return mounts;
}

std::optional<MountInfo> FindMount(const std::string& path, const SystemTree& tree) {
    return FindMount(path, ReadMounts(tree), tree);
}

std::optional<MountInfo> FindMount(const std::string& path, const std::vector<MountInfo>& mounts,
                                   const SystemTree& tree) {
    if (path.empty() || path[0] != '/')
        return std::nullopt;
    const std::string resolved = ResolvedPath(path, tree);
    const MountInfo* best = nullptr;
    for (const MountInfo& m : mounts) {
        if (IsPathInside(resolved, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

}  // namespace platform
