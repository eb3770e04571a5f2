#pragma once
// What this process holds open, read from /proc/self/fd: a test checks that nothing it made stays
// open (a folder held open keeps its file system busy).

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The paths of this process's descriptors at `path` or below it (the path as the system names it,
// links in it resolved).
inline std::vector<std::string> DescriptorsBelow(const std::string& path) {
    const std::string inside = std::filesystem::weakly_canonical(path).string();
    std::vector<std::string> held;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const std::string open = std::filesystem::read_symlink(fd.path(), unreadable).string();
        if (open == inside || open.starts_with(inside + "/")) held.push_back(open);
    }
    return held;
}

}  // namespace testsupport
