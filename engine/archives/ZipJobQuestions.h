#pragma once
// The questions the jobs of the archive windows ask while they run, as the prompts and questions of
// platform/ui: the windows answer them with their dialogs over the window (a stop of the job, or
// the window's end, closes an open one and answers "Cancelar"); the tests answer from a script.
// Called on the job's thread; each call waits for its answer.

#include <cstdint>
#include <string>

#include "platform/ui/Prompter.h"

namespace engine {

// A question about one row or archive with Yes, No and Cancel and the error icon ("... Continue?"):
// true when the person said Yes.
bool AskToContinue(platform::ui::Prompter& prompts, const std::string& caption, const std::string& text);

// A job's failure, with the error icon and OK.
void ShowJobError(platform::ui::Prompter& prompts, const std::string& caption, const std::string& text);

// Volume `volume` (1-based) of a split or spanned archive is not at hand: the person brings it
// (another disk in the drive, the file put back) and answers OK, or gives up. `volumeFile` names
// the missing file of an archive split into files ("" for a disk of a spanned one).
bool AskVolume(platform::ui::Prompter& prompts, uint32_t volume, const std::string& volumeFile);

}  // namespace engine
