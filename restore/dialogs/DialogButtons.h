#pragma once
// The buttons that end the restore's question dialogs with their result code.

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace restore {

// A button "text" (control id `code`) at the end of `row` that ends `dialog` with `code`.
QPushButton* AddEndButton(QDialog* dialog, QBoxLayout* row, const QString& text, int code, bool isDefault = false);

}  // namespace restore
