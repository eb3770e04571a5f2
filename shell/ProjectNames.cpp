/*
 * Proposes and checks project names by looking in the projects folder on each call, with nothing
 * cached.
 */
#include "shell/ProjectNames.h"

#include <QString>

#include "common/FilesFolders.h"

namespace shell {

namespace {

std::string ProjectFolder(const std::string& projectsFolder, const std::string& name) {
    return projectsFolder + "/" + name;
}

}  // namespace

std::string ProposeProjectName(const std::string& projectsFolder) {
    // Gaps are filled: with 1 and 3 present the proposal is "New project 2".
    for (int n = 1;; ++n) {
        std::string proposal = "New project " + std::to_string(n);
        // Anything of that name takes the place, a file as much as a folder.
        if (!common::FileExists(ProjectFolder(projectsFolder, proposal)))
            return proposal;
    }
}

// QString also converts letters beyond ASCII, such as ñ to Ñ.
std::string UpperCaseName(const std::string& name) { return QString::fromStdString(name).toUpper().toStdString(); }

NameUse CheckProjectName(const std::string& projectsFolder, const std::string& name) {
    // The reserved test comes before the disk, so "Temp" is Reserved even when such a folder
    // exists.
    const std::string upper = UpperCaseName(name);
    if (upper == "TEMP" || upper == "DISKS")
        return NameUse::Reserved;
    if (common::FileExists(ProjectFolder(projectsFolder, name)))
        return NameUse::Taken;
    return NameUse::Free;
}

}  // namespace shell
