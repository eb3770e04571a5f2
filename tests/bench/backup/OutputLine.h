#pragma once
// What the driver's tests read of its runs: the value of one "name: value" line of its output
// (empty when there is none), and the archive a run left in its target folder.

#include <filesystem>
#include <string>

namespace testsupport {

// The last file listed in the folder (a run's target holds its one archive).
inline std::string ArchiveIn(const std::string& folder) {
    std::string archive;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        archive = item.path().string();
    return archive;
}

inline std::string OutputLine(const std::string& output, const std::string& name) {
    const std::string text = "\n" + output;
    const size_t at = text.find("\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    const size_t start = at + name.size() + 3;
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace testsupport
