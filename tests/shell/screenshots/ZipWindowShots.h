#pragma once
// Pictures of the archive windows (the ZIP viewer and browser and their dialogs) on archives made
// here, for scripts/screenshots.sh.

#include <QString>

namespace screenshots {

// Draws each window into <folder>/<name>.png; false when one could not be drawn.
bool RenderZipWindows(const QString& folder);

}  // namespace screenshots
