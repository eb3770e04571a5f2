#include "gui/widgets/MessageBox.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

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

// A window manager writes the caption in its title bar beside the window's icon and its three
// buttons, in a bold face: a box as narrow as a short text would cut it ("Add n... type"). The
// room for the icon and the buttons is taken as eight lines' height.
void MakeRoomForCaption(QMessageBox* box, const QString& caption) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid || caption.isEmpty())
        return;
    QFont bold = box->font();
    bold.setBold(true);
    const QFontMetrics title(bold);
    const int width = title.horizontalAdvance(caption) + 8 * title.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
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
    MakeRoomForCaption(box, caption);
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
