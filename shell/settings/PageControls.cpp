/*
 * Builds and wires small controls for the settings pages: a browse button, a number edit with its
 * strict reader, and a check box that governs another control.
 */
#include "shell/settings/PageControls.h"

#include <QCheckBox>
#include <QLineEdit>

#include "gui/widgets/CImageButtonWithStyle.h"

namespace shell::settingspage {

QPushButton* BrowseButton(const QIcon& icon) {
    auto* button = new CImageButtonWithStyle(QStringLiteral("Explorar"));
    button->SetImage(icon);
    return button;
}

QLineEdit* NumberEdit(int value) {
    auto* edit = new QLineEdit(QString::number(value));
    edit->setMaximumWidth(90);
    return edit;
}

std::optional<int> ReadNumber(const QLineEdit* edit, int lowest, int highest) {
    const QString text = edit->text().trimmed();
    // Only the digits 0 to 9 pass, so a sign or an inner blank is refused; empty text gets through
    // the loop and fails in toLongLong.
    for (const QChar c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return static_cast<int>(value);
}

void EnableByCheck(QCheckBox* check, QWidget* control) {
    // toggled fires only on a change, so the state at the start is set here.
    control->setEnabled(check->isChecked());
    QObject::connect(check, &QCheckBox::toggled, control, &QWidget::setEnabled);
}

}  // namespace shell::settingspage
