#pragma once
// The program's own file-type pictures, used where a file type has no icon of its own. Each comes
// from the desktop's icon theme when the theme has it, else it is drawn here.

#include <QIcon>

namespace gui {

enum class BuiltInFileIcon {
    BlankDocument = 0,     // every type without an icon of its own
    ApplicationWindow = 1, // programs without an icon
    GearDocument = 2,
    WarningDocument = 3,   // a document with a red exclamation mark
};
inline constexpr int kBuiltInFileIconCount = 4;

// Never null.
QIcon GetBuiltInFileIcon(BuiltInFileIcon which, int extent);

}  // namespace gui
