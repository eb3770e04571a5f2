#pragma once
// Pictures of the archive windows (the ZIP viewer and browser and their dialogs) on archives made
// here, for scripts/screenshots.sh.

#include <QString>

#include <string>

#include "tests/support/TempDir.h"

namespace screenshots {

// A small archive of our own in `dir`, with folders and files of several types.
std::string WriteSampleArchive(const testsupport::TempDir& dir);
// An archive of one file under the password "clave".
std::string WriteLockedArchive(const testsupport::TempDir& dir);
// A backup chain of three archives in `dir` whose oldest is gone; the newest one's path.
std::string WriteSampleChain(const testsupport::TempDir& dir);

// Draws each archive window with RenderWindow (OffscreenShots.h); false when one could not be drawn.
bool RenderZipWindows(const QString& folder);

}  // namespace screenshots
