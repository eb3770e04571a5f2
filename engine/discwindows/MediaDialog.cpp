#include "engine/discwindows/MediaDialog.h"

#include <QIcon>
#include <QLabel>
#include <QStyle>

#include <iterator>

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

QLabel* MediaDialog::MakeDrivePicture(int imageIndex) {
    // Removable, fixed, CD/DVD, remote, RAM disk, undetermined.
    static const struct {
        const char* theme;
        QStyle::StandardPixmap fallback;
    } kPictures[] = {
        {"drive-removable-media", QStyle::SP_DriveFDIcon}, {"drive-harddisk", QStyle::SP_DriveHDIcon},
        {"drive-optical", QStyle::SP_DriveCDIcon},         {"folder-remote", QStyle::SP_DriveNetIcon},
        {"media-flash", QStyle::SP_DriveHDIcon},           {"dialog-question", QStyle::SP_MessageBoxQuestion},
    };
    auto* label = new QLabel(this);
    label->setObjectName("drivePicture");
    label->setFixedSize(16, 16);
    if (imageIndex >= 0 && imageIndex < static_cast<int>(std::size(kPictures))) {
        const auto& picture = kPictures[imageIndex];
        const QIcon icon = QIcon::fromTheme(picture.theme, style()->standardIcon(picture.fallback));
        label->setPixmap(icon.pixmap(16, 16));
        label->setProperty("imageIndex", imageIndex);
    }
    return label;
}
