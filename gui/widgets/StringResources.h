#pragma once
// The program's string table: texts by resource id, as the dialogs and menus number them. The text
// of a command or control is its status-line prompt, "\n", then its tooltip. The windows' resource
// code fills the table at start-up; tooltips fall back on it. Window thread only.

#include <string>

namespace gui {

// Sets (or replaces) the text of an id.
void SetStringResource(int id, std::string text);
// False, leaving `text` as it was, when the table has no text for the id.
bool LoadStringResource(int id, std::string& text);

}  // namespace gui
