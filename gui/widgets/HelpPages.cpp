#include "gui/widgets/HelpPages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "common/ProgramTextTable.h"
#include "gui/widgets/MessageBox.h"

namespace gui {
namespace {

constexpr HelpPage kPages[] = {
    {kHelpIndex, "index.html"},
    {kHelpQuickStart, "quick-start.html"},
    {kHelpProjectEditor, "creating-project.html"},
    {kHelpRestore, "restore.html"},
    {kHelpZipViewer, "zip-viewer.html"},
    {kHelpZipViewerFileInfo, "zip-viewer-file-info.html"},
    {kHelpZipViewerArcInfo, "zip-viewer-archive-info.html"},
    {kHelpZipBrowser, "zip-browser.html"},
    {kHelpZipBrowserArcInfo, "zip-browser-archive-info.html"},
    {kHelpZipBrowserFileInfo, "zip-browser-file-info.html"},
};

QString& FolderOverride() {
    static QString folder;
    return folder;
}

// The page to open, or empty when neither the context's page nor the index is installed.
QString InstalledPage(int context) {
    const QString folder = HelpFolder();
    for (const QString& file : {HelpPageFile(context), HelpPageFile(kHelpIndex)}) {
        const QFileInfo page(folder + file);
        if (page.isFile())
            return page.absoluteFilePath();
    }
    return {};
}

void Tell(const QString& text, QWidget* owner) {
    QMessageBox* box = MakeMessageBox(QMessageBox::Information, QString::fromStdString(common::GetProgramText(52)),
                                      text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace

std::span<const HelpPage> HelpPages() { return kPages; }

QString HelpPageFile(int context) {
    for (const HelpPage& page : kPages)
        if (page.context == context)
            return QString::fromLatin1(page.file);
    return QString::fromLatin1(kPages[0].file);
}

QString HelpFolder() {
    if (!FolderOverride().isEmpty())
        return FolderOverride().endsWith('/') ? FolderOverride() : FolderOverride() + '/';
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quentobackup/help/");
}

void SetHelpFolder(const QString& folder) { FolderOverride() = folder; }

bool OpenHelpPage(int context) {
    const QString page = InstalledPage(context);
    return !page.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

bool ShowHelp(int context, QWidget* owner) {
    // One word on missing help per run: a person pressing F1 again learns nothing new from a second box.
    static bool missingTold = false;
    const QString page = InstalledPage(context);
    if (page.isEmpty()) {
        if (!missingTold)
            Tell(QString::fromUtf8("La ayuda del programa no está instalada."), owner);
        missingTold = true;
        return false;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        return true;
    Tell(QString::fromUtf8("No se pudo abrir la página de ayuda %1 en el navegador.").arg(page), owner);
    return false;
}

}  // namespace gui
