#include "gui/widgets/CFolderBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "common/PathText.h"

int CFolderBrowser::Browse(QWidget* owner) {
    QFileDialog dialog(owner, QString::fromStdString(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // A folder that is not there (or none) opens at the user's home, never at the working folder
    // of a program started at log-in ("/").
    const QString start = QString::fromStdString(folder);
    dialog.setDirectory(!start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::homePath());
    if (dialog.exec() != QDialog::Accepted)
        return kCancelled;
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty() || !chosen.first().isLocalFile() || chosen.first().toLocalFile().isEmpty())
        return kNoFileSystemPath;
    folder = common::AddBackslash(QDir::cleanPath(chosen.first().toLocalFile()).toStdString());
    return kChosen;
}
