#pragma once
// A failure's text in the windows' language, for the messages the program words itself around a
// platform::Error ("No se pudo guardar el proyecto:\n..."). The layers below keep their English
// texts for the logs; this gives the action and the system's reason of the common failures in
// Spanish ("crear /home/ana/x: el sistema de archivos es de solo lectura"), and keeps what it has
// no words for as it stands. Texts that are already the program's own (no action, no system code)
// come back unchanged.

#include <string>

#include "platform/core/Error.h"

namespace common {

std::string SpanishErrorText(const platform::Error& error);

// The system's reason for an errno value in Spanish; empty for a value without words here.
std::string SpanishSystemReason(int systemCode);

}  // namespace common
