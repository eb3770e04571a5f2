/*
 * Builds a button whose click passes `code` to the dialog's `done`, so the number that identifies
 * the control is also the result the dialog ends with.
 */
#include "restore/dialogs/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include "gui/widgets/ControlId.h"

namespace restore {

QPushButton* AddEndButton(QDialog* dialog, QBoxLayout* row, const QString& text, int code, bool isDefault) {
    auto* button = new QPushButton(text, dialog);
    gui::SetControlId(button, code);
    button->setDefault(isDefault);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, code] { dialog->done(code); });
    row->addWidget(button);
    return button;
}

}  // namespace restore
