#pragma once
// The program's message boxes: Qt's box with the program's own words on its buttons ("Si", "No",
// "Cancelar", "OK", "Reintentar", "Anular", "Omitir"), not the toolkit's English ones. Every box the
// program shows is made here. A box with an owner opens centred on it; without one, on the screen.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace gui {

// A box not yet shown; the caller shows it (exec, open) and owns it until then.
QMessageBox* MakeMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                            QMessageBox::StandardButtons buttons, QWidget* owner,
                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Shows a box modally and returns the button pressed (the escape button's when it was closed).
QMessageBox::StandardButton AskMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                          QMessageBox::StandardButtons buttons, QWidget* owner,
                                          QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace gui
