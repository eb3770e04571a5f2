#pragma once
// A file dialog's name filter built from a name the program does not choose (a project's, an
// archive's). Qt reads a filter as "description (pattern pattern ...)": it splits the patterns at
// blanks and gives up on the parentheses when a pattern holds a character beyond its plain set, so
// such a name would filter on its pieces and list nothing. Every character of the pattern outside
// that set (a blank, a bracket, a parenthesis, a letter beyond ASCII) becomes "?", which matches
// it; the chosen file is then held to the exact pattern by the program itself.

#include <QString>

namespace gui {

// "description (pattern)" with the pattern made safe as above.
QString FileDialogFilter(const QString& description, const QString& pattern);

}  // namespace gui
