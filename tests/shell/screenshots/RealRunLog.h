#pragma once
// The backup log the pictures of the log viewer show (scripts/screenshots.sh): written by real runs,
// not made up.

#include <string>

namespace screenshots {

// The backup log of two runs of the project "Documentos" over a small folder of sample files, a
// full one and an incremental one after a file was changed and one added, made by the headless
// driver (backupbench) in a program home of its own. Empty, saying why, when a run failed.
std::string RealRunLog();

}  // namespace screenshots
