#pragma once
// The backup log the pictures of the log viewer show (scripts/screenshots.sh): written by real runs,
// not made up.

#include <string>

namespace screenshots {

// The backup log of two runs of the project "Documentos" over a small folder of sample files, a
// full one and an incremental one after a file was changed and one added, made by the headless
// driver (backupbench) in a program home of its own. Empty, saying why, when a run failed.
std::string RealRunLog();

// One real run of the headless driver in the program home `home`: the project `project` (made
// without a description when it is new) backs up the folder `root` into the home's backup folder
// (`type` "full" or "incremental"). False, saying why, when it failed.
bool RunRealBackup(const std::string& home, const std::string& root, const char* project, const char* type);

}  // namespace screenshots
