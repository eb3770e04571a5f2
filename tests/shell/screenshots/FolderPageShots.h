#pragma once
// Pictures of the project editor's folder pages (the folder page with each tab, a sub-folder that
// follows its parent), the add-to-list dialog and the folders list, for scripts/screenshots.sh.

#include <QString>

namespace screenshots {

// Drawn offscreen with RenderWindow (OffscreenShots.h); false when one could not be drawn.
bool RenderFolderPages(const QString& folder);
// Shown on the desktop with their frames (ShootWindow, DesktopShots.h); false when one could not be shot.
bool ShootFolderPages(const QString& folder);

}  // namespace screenshots
