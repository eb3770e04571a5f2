#pragma once
// Dates in the archive windows' information dialogs, in Spanish as the windows' own texts are,
// whatever the desktop's language: "miércoles, 16 de diciembre de 2026, 10:00:00".

#include <QString>

#include "platform/core/Time.h"

namespace restore {

// The long date and the time with seconds, local time.
QString LongDateAndTime(platform::Time time);

}  // namespace restore
