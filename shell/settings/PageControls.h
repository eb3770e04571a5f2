#pragma once
// Small control helpers the configuration pages share. Window thread only.

#include <optional>

#include <QIcon>

#include "gui/widgets/ControlId.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace shell::settingspage {

template <class Control>
Control* WithId(Control* control, int id) {
    gui::SetControlId(control, id);
    return control;
}

// An icon button for a folder browser ("Explorar").
QPushButton* BrowseButton(const QIcon& icon);
// A short edit for an unsigned number.
QLineEdit* NumberEdit(int value);
// The edit's text as a number (blanks around it allowed) when it is one within the range.
std::optional<int> ReadNumber(const QLineEdit* edit, int lowest, int highest);
// The control is enabled exactly while the check box is ticked, from now on.
void EnableByCheck(QCheckBox* check, QWidget* control);

}  // namespace shell::settingspage
