#pragma once
// What every worker checks as it starts (a backup run, a restore, a job of the archive windows):
// the program's private folders it writes in, or reads what the program keeps from. They were made
// and checked as the program started (ProgramCore::OpenWorkFolders), but one may have been replaced
// since by a link or by another user's folder, or the home moved away from its path: the worker then
// ends before anything is read or written through it.

#include <string>
#include <vector>

#include "platform/core/HeldFolder.h"

namespace engine {

// The program home, then `folders` (a trailing '/' allowed, an empty text left out): the text the
// worker ends with for the first that is now a link or another user's folder, `notDone` (what the
// worker does not do: "No se hace la copia") leading it; empty when none is. The home held since
// the start (HoldProgramHome) is refused first when it no longer stands at its path. A folder that
// is missing or cannot be looked at is no refusal: the worker meets it where it uses it.
std::string OwnFoldersRefusal(const std::string& notDone, const std::vector<std::string>& folders);

// The text a worker ends with when `folder`, held since the program's start (or the worker's), no
// longer stands at its path, `notDone` leading it; empty while it does or when it cannot be told.
std::string HeldFolderRefusal(const std::string& notDone, const platform::HeldFolder& folder);

// The program home as the program's start opened and checked it (ProgramCore::OpenHome), for the
// workers' checks; none (the default, and after the program's end): nothing to compare with.
void HoldProgramHome(platform::HeldFolder home);
platform::HeldFolder HeldProgramHome();

}  // namespace engine
