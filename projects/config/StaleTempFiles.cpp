#include "projects/config/StaleTempFiles.h"

#include <string>
#include <vector>

#include "common/PathText.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/Places.h"
#include "platform/core/TempFiles.h"
#include "projects/config/CZkBkConfig.h"

namespace projects {

platform::Result<size_t> RemoveStaleTempFiles(const CZkBkConfig& config) {
    const std::string backup = common::RemoveBackslash(config.BackupFolder);
    std::vector<std::string> folders = {platform::ProgramHome(), common::RemoveBackslash(CZkBkConfig::GetPluginFolder()),
                                        common::RemoveBackslash(config.BuildTempFolder())};
    if (!backup.empty()) {
        folders.push_back(backup);
        platform::DirectoryReader reader;
        if (reader.Open(backup, platform::DirectoryReader::Detail::KindOnly)) {
            for (platform::DirectoryItem item; reader.Next(item);)
                if (item.kind == platform::DirectoryItem::Kind::Directory && !item.isLink)
                    folders.push_back(backup + "/" + item.name);
        }
    }
    return platform::SweepFolders(folders, [](const std::string& folder) { return platform::RemoveStaleTempFiles(folder); });
}

}  // namespace projects
