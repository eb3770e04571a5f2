#include "platform/core/Mounts.h"

#include "platform/core/FileUtil.h"

#include <charconv>
#include <filesystem>
#include <string_view>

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

namespace {

// The next field of a mountinfo line (fields are separated by blanks), from `at` on; empty at the
// end of the line.
std::string_view NextField(std::string_view line, size_t& at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
        ++at;
    return line.substr(start, at - start);
}

template <class Number>
bool ParseField(std::string_view field, Number& value) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

// The parse without streams: every process start reads the table several times, and a stream per
// line was most of the program's own start-up work.
std::optional<MountInfo> ParseLine(std::string_view line) {
    MountInfo m;
    size_t at = 0;
    std::string_view devices;
    const std::string_view id = NextField(line, at);
    const std::string_view parent = NextField(line, at);
    devices = NextField(line, at);
    const std::string_view root = NextField(line, at);
    const std::string_view mountPoint = NextField(line, at);
    const std::string_view options = NextField(line, at);
    if (options.empty() || !ParseField(id, m.id) || !ParseField(parent, m.parentId))
        return std::nullopt;
    const size_t colon = devices.find(':');
    if (colon == std::string_view::npos || !ParseField(devices.substr(0, colon), m.major) ||
        !ParseField(devices.substr(colon + 1), m.minor))
        return std::nullopt;
    std::string_view field;
    do {
        // optional fields (shared:N, master:N, ...) up to the separator
        field = NextField(line, at);
    } while (!field.empty() && field != "-");
    const std::string_view fsType = NextField(line, at);
    const std::string_view source = NextField(line, at);
    if (field != "-" || source.empty())
        return std::nullopt;
    m.options = options;
    m.fsType = fsType;
    m.superOptions = NextField(line, at);
    m.root = Unescape(std::string(root));
    m.mountPoint = WithoutTrailingSlash(Unescape(std::string(mountPoint)));
    m.source = Unescape(std::string(source));
    return m;
}

}  // namespace

std::optional<MountInfo> ParseMountInfoLine(const std::string& line) { return ParseLine(line); }

std::vector<MountInfo> ReadMounts(const SystemTree& tree) {
    std::vector<MountInfo> mounts;
    const Result<std::string> content = ReadWholeFile(tree.Path("/proc/self/mountinfo"));
    if (!content)
        return mounts;
    const std::string_view text = *content;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (auto m = ParseLine(text.substr(start, end - start)))
            mounts.push_back(std::move(*m));
        start = end + 1;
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
