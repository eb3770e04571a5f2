#pragma once
// Pictures of the project pages (file options, target, actions) and the schedule and actions
// dialogs, for scripts/screenshots.sh.

#include <QString>

namespace screenshots {

// Each page in a frame of the width the project page gives it, and each dialog, drawn offscreen
// with RenderWindow (OffscreenShots.h); false when one could not be drawn.
bool RenderEditorPages(const QString& folder);
// The two dialogs and the pages in a dialog of their own on the desktop, with their frames
// (ShootWindow, DesktopShots.h); false when one could not be shot.
bool ShootEditorPages(const QString& folder);

}  // namespace screenshots
