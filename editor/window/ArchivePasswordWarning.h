#pragma once
// Where a project's password is typed (the editor's password dialog, the wizard's security page):
// a strong-encryption password whose archives other programs cannot open is taken only once the
// person, told so, keeps it.

#include <string_view>

#include <QString>

class QWidget;

namespace editor {

// True when the password raises no warning (projects::WarnArchivePassword) or the person answers
// Yes to it; false keeps the window open to change it.
bool KeepArchivePassword(QWidget* owner, const QString& caption, std::string_view password, bool strongEncryption);

}  // namespace editor
