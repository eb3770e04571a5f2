#pragma once
// Pictures of the new-project wizard's pages, for scripts/screenshots.sh.

#include <QString>

namespace screenshots {

// Each page of the wizard table in WizardShots.cpp drawn offscreen with RenderWindow
// (OffscreenShots.h); false when one could not be drawn.
bool RenderWizardPages(const QString& folder);
// The same pages on the desktop, with the wizard's frame (ShootWindow, DesktopShots.h).
bool ShootWizardPages(const QString& folder);

}  // namespace screenshots
