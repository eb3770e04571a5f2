#include "gui/widgets/CFolderBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include "common/PathText.h"

int CFolderBrowser::Browse(QWidget* owner) {
    QFileDialog dialog(owner, QString::fromStdString(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!folder.empty())
        dialog.setDirectory(QString::fromStdString(folder));
    if (dialog.exec() != QDialog::Accepted)
        return kCancelled;
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty() || !chosen.first().isLocalFile() || chosen.first().toLocalFile().isEmpty())
        return kNoFileSystemPath;
    folder = common::AddBackslash(QDir::cleanPath(chosen.first().toLocalFile()).toStdString());
    return kChosen;
}
