#pragma once
// Pictures of the archive windows (the ZIP viewer and browser and their dialogs) on archives made
// here, for scripts/screenshots.sh.

#include <QString>

namespace screenshots {

// Draws each archive window with RenderWindow (OffscreenShots.h); false when one could not be drawn.
bool RenderZipWindows(const QString& folder);

}  // namespace screenshots
