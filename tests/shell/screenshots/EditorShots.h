#pragma once
// Pictures of the project editor and its own pages and dialogs, for scripts/screenshots.sh.

#include <QString>

namespace screenshots {

// Draws each window with RenderWindow (OffscreenShots.h); false when one could not be drawn.
bool RenderEditorWindows(const QString& folder);

}  // namespace screenshots
