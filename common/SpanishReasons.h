#pragma once
// The Spanish words of the reasons the layers below the windows word themselves
// (platform/core/ErrorReasons.h): one row for every code, by the code. SpanishErrorText words a
// failure with them; the English words stay in the failure's own text, for the log.

#include "platform/core/ErrorReasons.h"

namespace common {

// The code's Spanish words; "" for None. A code whose English words go on with a detail (a number)
// ends in a space here too.
const char* SpanishWords(platform::ErrorReason reason);

}  // namespace common
