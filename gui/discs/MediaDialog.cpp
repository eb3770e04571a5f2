#include "gui/discs/MediaDialog.h"

#include "gui/widgets/MessageBox.h"

MediaDialog::MediaDialog(QWidget* parent) : QDialog(parent) {
    // The media windows stay in front of the program's other windows while the run waits.
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

void MediaDialog::ShowClosingMessage(const QString& text, const QString& caption, bool failed, bool leaveOpen) {
    const QMessageBox::Icon icon = failed ? QMessageBox::Critical : QMessageBox::Information;
    if (!leaveOpen) {
        gui::AskMessageBox(icon, caption, text, QMessageBox::Ok, this);
        return;
    }
    // Not owned by this window, which ends now; the box deletes itself once read.
    QMessageBox* box = gui::MakeMessageBox(icon, caption, text, QMessageBox::Ok, nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setModal(false);
    box->show();
}

