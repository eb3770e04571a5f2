#include "engine/run/CZkBackupThread.h"

#include <functional>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "platform/core/DirectoryReader.h"

namespace {

// "*" any run of characters, "?" any one; everything else, "[" included, only itself. Case counts.
bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Deletes every item of the folder that is not a folder and whose name `wanted` accepts; true when
// each of those deletes succeeded. A link is deleted as a link.
bool DeleteFilesIn(const std::string& folder, const std::function<bool(const std::string&)>& wanted) {
    platform::DirectoryReader reader;
    if (!reader.Open(folder.empty() ? "." : folder, platform::DirectoryReader::Detail::KindOnly))
        return true;  // nothing there to match
    std::vector<std::string> matches;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        if (item.kind != platform::DirectoryItem::Kind::Directory && wanted(item.name))
            matches.push_back(item.name);
    }
    reader.Close();
    bool allDeleted = true;
    for (const std::string& name : matches)
        allDeleted = common::DeleteFileIfExists(folder + name) && allDeleted;
    return allDeleted;
}

}  // namespace

bool CZkBackupThread::DeleteFilesByMask(const std::string& mask) {
    const std::string folder = common::GetFileDir(mask);
    const std::string pattern = common::GetFileNameExt(mask);
    return DeleteFilesIn(folder, [&](const std::string& name) { return MatchesWildcard(pattern, name); });
}

bool CZkBackupThread::DeleteArchiveFiles(const std::string& archivePath) {
    const std::string prefix = common::GetFileNameExt(common::ChangeFileExt(archivePath, "")) + ".";
    return DeleteFilesIn(common::GetFileDir(archivePath), [&](const std::string& name) { return name.starts_with(prefix); });
}

bool CZkBackupThread::DeleteTempFiles() {
    bool allDeleted = true;
    for (const std::string& path : m_partFiles) {
        if (common::FileExists(path) && !common::DeleteFileIfExists(path))
            allDeleted = false;
    }
    m_partFiles.clear();
    return allDeleted;
}
