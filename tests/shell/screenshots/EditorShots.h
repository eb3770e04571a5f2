#pragma once
// Pictures of the project editor and its own pages and dialogs, for scripts/screenshots.sh.

#include <QString>

#include <functional>

class QWidget;

namespace screenshots {

// Draws each window with RenderWindow (OffscreenShots.h); false when one could not be drawn.
bool RenderEditorWindows(const QString& folder);
// The editor at its first size on its project page, once for each target kind the page shows, as
// project-editor-target-<kind>, each taken with `shoot` (RenderWindow, or ShowAndShootWindow of
// DesktopShots.h); false when one could not be taken.
bool ShootProjectPageKinds(const QString& folder,
                           const std::function<bool(QWidget*, const QString&, const char*)>& shoot);

}  // namespace screenshots
