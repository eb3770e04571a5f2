#include "engine/run/CZkBackupThread.h"

#include <functional>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "platform/core/DirectoryReader.h"

namespace {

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

bool CZkBackupThread::DeleteNewCatalogueLeftovers(const std::string& folder, const std::string& prefix) {
    // The prefix holds the project's name as it stands: never read as a pattern.
    return DeleteFilesIn(folder, [&](const std::string& name) { return name.starts_with(prefix) && name.ends_with(".tmp"); });
}

bool CZkBackupThread::DeleteArchiveFiles(const std::string& archivePath) {
    const std::string prefix = common::GetFileNameExt(common::ChangeFileExt(archivePath, "")) + ".";
    return DeleteFilesIn(common::GetFileDir(archivePath), [&](const std::string& name) { return name.starts_with(prefix); });
}

bool CZkBackupThread::DeleteTempFiles() { return !m_targetWriter || m_targetWriter->DeleteTempFiles(); }
