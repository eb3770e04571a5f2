#include "projects/config/StaleTempFiles.h"

#include <string>
#include <vector>

#include "common/PathText.h"
#include "platform/core/Places.h"
#include "platform/core/TempFiles.h"
#include "projects/config/CZkBkConfig.h"

namespace projects {

platform::Result<size_t> RemoveStaleTempFiles(const CZkBkConfig& config) {
    const std::string backup = common::RemoveBackslash(config.BackupFolder);
    std::vector<std::string> folders = {platform::ProgramHome(), common::RemoveBackslash(CZkBkConfig::GetPluginFolder()),
                                        common::RemoveBackslash(config.BuildTempFolder())};
    if (!backup.empty())
        folders.push_back(backup);
    // the backup folder is reached by its path (it may be a link the person chose), the project
    // folders in it never through a link
    return platform::SweepFolders(folders, [&backup](const std::string& folder) {
        return folder == backup ? platform::RemoveStaleTempFilesWithSubfolders(backup)
                                : platform::RemoveStaleTempFiles(folder);
    });
}

}  // namespace projects
