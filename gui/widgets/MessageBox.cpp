#include "gui/widgets/MessageBox.h"

#include <QAbstractButton>

namespace gui {

namespace {

QString ButtonWord(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok: return QStringLiteral("OK");
    case QMessageBox::Yes: return QStringLiteral("Si");
    case QMessageBox::No: return QStringLiteral("No");
    case QMessageBox::Cancel: return QStringLiteral("Cancelar");
    case QMessageBox::Retry: return QStringLiteral("Reintentar");
    case QMessageBox::Abort: return QStringLiteral("Anular");
    case QMessageBox::Ignore: return QStringLiteral("Omitir");
    default: return QString();
    }
}

}  // namespace

QMessageBox* MakeMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                            QMessageBox::StandardButtons buttons, QWidget* owner,
                            QMessageBox::StandardButton defaultButton) {
    auto* box = new QMessageBox(icon, caption, text, buttons, owner);
    for (QAbstractButton* button : box->buttons()) {
        const QString word = ButtonWord(box->standardButton(button));
        if (!word.isEmpty())
            button->setText(word);
    }
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return box;
}

QMessageBox::StandardButton AskMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                          QMessageBox::StandardButtons buttons, QWidget* owner,
                                          QMessageBox::StandardButton defaultButton) {
    QMessageBox* box = MakeMessageBox(icon, caption, text, buttons, owner, defaultButton);
    const auto answer = static_cast<QMessageBox::StandardButton>(box->exec());
    delete box;
    return answer;
}

}  // namespace gui
