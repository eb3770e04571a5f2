#pragma once
// Qt's own texts (the folder and file choosers, the standard buttons) in the program's language,
// Spanish, from Qt's translation qtbase_es. Window thread only, once the application exists.

namespace gui {

// Installs qtbase_es from Qt's translations folder into the application; false when the file is
// not there (the dialogs then speak English).
bool InstallQtSpanish();

}  // namespace gui
