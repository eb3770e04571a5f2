#pragma once
// The name a new or copied project is offered, and the test of the name the user chose, both
// against the projects folder as it is now. Callers hold the project list's lock around them, so
// that no other project is added meanwhile.

#include <string>

namespace shell {

// "New project N" with the first N from 1 whose folder is not in the projects folder.
std::string ProposeProjectName(const std::string& projectsFolder);

enum class NameUse {
    Free,
    Reserved,  // TEMP or DISKS in any case: folders the program keeps for itself
    Taken,     // something of that name is in the projects folder
};
NameUse CheckProjectName(const std::string& projectsFolder, const std::string& name);

// The name in upper case, as the reserved-name messages show it.
std::string UpperCaseName(const std::string& name);

}  // namespace shell
