#pragma once
// The texts of the task monitor's project list: the status column by a run control's state word and
// the two time columns. Two spellings of the idle-after-failure text are kept on purpose: a full
// rebuild of the list writes "No activo , FALLÓ", a progress update "No Activo , FALLÓ".

#include <cstdint>
#include <string>

#include "platform/core/Time.h"

namespace shell {

// The status text of a full rebuild of the list: only the running, paused, failed and restoring bits
// count.
std::string ShortStatusText(uint32_t state, int percent);

// The status text of a progress update: the stage bits choose the form, the paused bit its prefix.
std::string ProgressStatusText(uint32_t state, int percent, int64_t files, int64_t bytes);

// The empty time gives an empty text; any other time the user's short date and the time of day
// without seconds, joined by one blank.
std::string MonitorTimeText(platform::Time time);

}  // namespace shell
