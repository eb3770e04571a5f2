/*
 * Decides whether a root may be cleared, going through the refusals in order and returning the
 * drive found only when none applies. CheckDriveToClearKeeping runs the plain check first and then
 * adds the folders that must survive. Errors carry the root as the caller gave it, while the
 * comparisons use it without trailing slashes.
 */
#include "engine/discs/ClearDriveCheck.h"

#include "common/FilesFolders.h"
#include "platform/core/Mounts.h"
#include "platform/core/Places.h"

namespace engine {

namespace {

constexpr const char* kAction = "vaciar";

// "/media/STICK//" becomes "/media/STICK"; a lone "/" stays, so the test for the system's root
// still sees it.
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
        return refuse("no es la ruta completa de una unidad");
    if (path == "/")
        return refuse("es la raíz del sistema");
    const auto drive = platform::FindDrive(path);
    // The exact match refuses folders inside a drive: "/media/STICK/photos" is not the mount point
    // "/media/STICK". The tests below rely on `drive` holding a value.
    if (!drive || drive->mount.mountPoint != path)
        return refuse("no es el punto de montaje de una unidad montada");
    if (drive->type != platform::DriveType::Removable)
        return refuse("no es una unidad extraíble (tipo de unidad " +
                      common::GetDriveTypeName(static_cast<int>(drive->type)) + ")");
    // Asks whether the home folder lies within the drive, not the other way round.
    if (platform::IsPathInside(platform::HomeFolder(), path))
        return refuse("contiene la carpeta personal");
    if (platform::IsPathInside(platform::ProgramHome(), path))
        return refuse("contiene la carpeta propia del programa");
    return *drive;
}

platform::Result<platform::Drive> CheckDriveToClearKeeping(const std::string& root, const std::vector<std::string>& kept) {
    platform::Result<platform::Drive> drive = CheckDriveToClear(root);
    if (!drive)
        return drive;
    // One kept folder on the drive is enough to refuse; an empty list adds nothing to the plain
    // check.
    for (const std::string& folder : kept) {
        if (platform::IsPathInside(WithoutTrailingSlashes(folder), drive->mount.mountPoint))
            return platform::Error(kAction, root, "contiene " + folder + ", que el proyecto copia");
    }
    return drive;
}

}  // namespace engine
