#pragma once
// The one rule for project names. A project's name is its folder's name in the projects folder, a
// part of its archives' names and a field of log lines: the rule says what a name typed for a new or
// copied project may be, what a folder must be named to be read as a project, which name a new
// project is offered, and whether a name is free in the projects folder as it is now. Each check
// returns success or a failure whose Text() is the message for the person as it stands.
//
// The tests against the projects folder are only as good as the folder's state: callers hold the
// project list's lock around them, so that no other project is added meanwhile.

#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace projects {

// A name that can be a project's folder: not empty, no "/", "#" or control character, not starting
// with ".". Names read from the projects folder are held to this.
platform::Status CheckProjectFolderName(std::string_view name);
// A project name as typed: not empty, no "/" or "\", CheckProjectFolderName, and no blank at either
// end ("Fotos " and "Fotos" would be two projects that read as one).
platform::Status CheckTypedProjectName(std::string_view name);

// The folder of the project `name` in the projects folder.
std::string ProjectFolder(const std::string& projectsFolder, const std::string& name);

// "New project N" with the first N from 1 whose place in the projects folder is free.
std::string ProposeProjectName(const std::string& projectsFolder);

// Which words a refused name is told in: the new-project command's Spanish or the copy's English.
enum class NameTexts { Spanish, English };
// Success when a new project can take the name in the projects folder. Refused: TEMP or DISKS in any
// case (folders the program keeps for itself), and a name that something in the projects folder
// has already, a file as much as a folder; the message in `texts`.
platform::Status CheckProjectNameFree(const std::string& projectsFolder, const std::string& name, NameTexts texts);

}  // namespace projects
