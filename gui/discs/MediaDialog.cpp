#include "gui/discs/MediaDialog.h"


MediaDialog::MediaDialog(QWidget* parent) : QDialog(parent) {
    // The media windows stay in front of the program's other windows while the run waits.
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

void MediaDialog::ShowClosingMessage(const QString& text, const QString& caption, bool failed, bool leaveOpen) {
    const QMessageBox::Icon icon = failed ? QMessageBox::Critical : QMessageBox::Information;
    if (!leaveOpen) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // Not owned by this window, which ends now; the box deletes itself once read.
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setModal(false);
    box->show();
}

