#pragma once
// Pictures of the archive manager and the archive properties on archives made here, for
// scripts/screenshots.sh.

#include <QString>

namespace screenshots {

// Draws each window with RenderWindow (OffscreenShots.h); false when one could not be drawn.
bool RenderArchiveWindows(const QString& folder);

}  // namespace screenshots
