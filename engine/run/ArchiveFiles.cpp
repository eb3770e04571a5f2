/*
 * Deletes files in one folder by a name test, and removes an archive's files with that same pass
 * and a prefix test.
 */
#include "engine/run/ArchiveFiles.h"

#include <vector>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "platform/core/DirectoryReader.h"

namespace engine {

bool DeleteFilesIn(const std::string& folder, const std::function<bool(const std::string&)>& wanted) {
    platform::DirectoryReader reader;
    if (!reader.Open(folder.empty() ? "." : folder, platform::DirectoryReader::Detail::KindOnly))
        return true;  // nothing there to match
    // Names are gathered first, so that nothing is deleted while the folder is still being read.
    std::vector<std::string> matches;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        if (item.kind != platform::DirectoryItem::Kind::Directory && wanted(item.name))
            matches.push_back(item.name);
    }
    reader.Close();
    bool allDeleted = true;
    // The name is appended directly, so folder must be empty or end in "/". The delete stands left
    // of && to run even after an earlier one failed.
    for (const std::string& name : matches)
        allDeleted = common::DeleteFileIfExists(folder + name) && allDeleted;
    return allDeleted;
}

bool DeleteArchiveFiles(const std::string& archivePath) {
    // For "/b/set.zip" the prefix is "set.", which takes "set.z01" too; the dot keeps "set2.zip"
    // out.
    const std::string prefix = common::GetFileNameExt(common::ChangeFileExt(archivePath, "")) + ".";
    return DeleteFilesIn(common::GetFileDir(archivePath), [&](const std::string& name) { return name.starts_with(prefix); });
}

}  // namespace engine
