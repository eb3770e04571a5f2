#include "projects/config/StaleTempFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <vector>

#include "common/PathText.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/Places.h"
#include "platform/core/TempFiles.h"
#include "platform/core/UniqueFd.h"
#include "projects/config/CZkBkConfig.h"

namespace projects {

namespace {

// The backup folder (reached by its path: it may be a link the person chose) and each folder
// directly in it, opened through the backup folder's descriptor and never through a link, so that a
// link put at a project folder's name after the listing leads the sweep nowhere.
platform::Result<size_t> SweepBackupFolder(const std::string& backup) {
    const platform::UniqueFd folder(open(backup.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        if (errno == ENOENT)
            return size_t{0};
        return platform::Error::FromErrno("listing", backup);
    }
    std::vector<std::string> names = {""};  // "": the backup folder itself
    platform::DirectoryReader reader;
    if (reader.Open(platform::UniqueFd(openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), backup,
                    platform::DirectoryReader::Detail::KindOnly)) {
        for (platform::DirectoryItem item; reader.Next(item);)
            if (item.kind == platform::DirectoryItem::Kind::Directory && !item.isLink)
                names.push_back(item.name);
    }
    return platform::SweepFolders(names, [&](const std::string& name) -> platform::Result<size_t> {
        if (name.empty())
            return platform::RemoveStaleTempFilesIn(folder.Get(), backup);
        const std::string path = backup + "/" + name;
        const platform::UniqueFd project(
            openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!project) {
            if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
                return size_t{0};  // gone, or no longer a folder: nothing of the program's to sweep
            return platform::Error::FromErrno("listing", path);
        }
        return platform::RemoveStaleTempFilesIn(project.Get(), path);
    });
}

}  // namespace

platform::Result<size_t> RemoveStaleTempFiles(const CZkBkConfig& config) {
    const std::string backup = common::RemoveBackslash(config.BackupFolder);
    std::vector<std::string> folders = {platform::ProgramHome(), common::RemoveBackslash(CZkBkConfig::GetPluginFolder()),
                                        common::RemoveBackslash(config.BuildTempFolder())};
    if (!backup.empty())
        folders.push_back(backup);
    return platform::SweepFolders(folders, [&backup](const std::string& folder) {
        return folder == backup ? SweepBackupFolder(backup) : platform::RemoveStaleTempFiles(folder);
    });
}

}  // namespace projects
