#include "engine/discs/ClearDriveCheck.h"

#include "common/FilesFolders.h"
#include "platform/core/Mounts.h"
#include "platform/core/Places.h"

namespace engine {

namespace {

constexpr const char* kAction = "clearing";

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

platform::Result<platform::Drive> CheckDriveToClear(const std::string& root) {
    const std::string path = WithoutTrailingSlashes(root);
    auto refuse = [&](const std::string& why) { return platform::Error(kAction, root, why); };
    if (path.empty() || path[0] != '/')
        return refuse("it is not the full path of a drive");
    if (path == "/")
        return refuse("it is the root of the system");
    const auto drive = platform::FindDrive(path);
    if (!drive || drive->mount.mountPoint != path)
        return refuse("it is not the mount point of a mounted drive");
    if (drive->type != platform::DriveType::Removable)
        return refuse("it is not a removable drive (drive type " +
                      common::GetDriveTypeName(static_cast<int>(drive->type)) + ")");
    if (platform::IsPathInside(platform::HomeFolder(), path))
        return refuse("it holds the home folder");
    if (platform::IsPathInside(platform::ProgramHome(), path))
        return refuse("it holds the program's own folder");
    return *drive;
}

platform::Result<platform::Drive> CheckDriveToClearKeeping(const std::string& root, const std::vector<std::string>& kept) {
    platform::Result<platform::Drive> drive = CheckDriveToClear(root);
    if (!drive)
        return drive;
    for (const std::string& folder : kept) {
        if (platform::IsPathInside(WithoutTrailingSlashes(folder), drive->mount.mountPoint))
            return platform::Error(kAction, root, "it holds " + folder + ", which the project backs up");
    }
    return drive;
}

}  // namespace engine
