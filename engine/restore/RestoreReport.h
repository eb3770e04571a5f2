#pragma once
// How a restore tells what it did: the counts in one line, for the end box and the log.

#include <string>

#include "engine/restore/RestoreSteps.h"

namespace engine {

// "<n> archivos restaurados, <n> dejados como estaban, <n> sin restaurar" (those not reached
// among the last); a restore that ended before it read its catalogue says so instead.
std::string CountsText(const RestoreCounts& counts);

}  // namespace engine
