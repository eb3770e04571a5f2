#include "gui/widgets/HelpPages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>

#include <functional>

#include "common/ProgramTextTable.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"

namespace gui {
namespace {

constexpr HelpPage kPages[] = {
    {kHelpIndex, "index.html"},
    {kHelpQuickStart, "quick-start.html"},
    {kHelpProjectEditor, "creating-project.html"},
    {kHelpLogViewer, "log-viewer.html"},
    {kHelpArchiveManager, "archive-manager.html"},
    {kHelpRestore, "restore.html"},
    {kHelpWizard, "wizard.html"},
    {kHelpZipViewer, "zip-viewer.html"},
    {kHelpZipViewerFileInfo, "zip-viewer-file-info.html"},
    {kHelpZipViewerArcInfo, "zip-viewer-archive-info.html"},
    {kHelpZipBrowser, "zip-browser.html"},
    {kHelpZipBrowserArcInfo, "zip-browser-archive-info.html"},
    {kHelpZipBrowserFileInfo, "zip-browser-file-info.html"},
    {kHelpSettings, "settings.html"},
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

// The openers started and not yet deleted (GUI thread only).
int& OpenerCount() {
    static int count = 0;
    return count;
}

// Starts the desktop's opener on `page`; false when there is none to start. `failed` (may be empty)
// is called once the opener has failed to start or has ended with a failure: xdg-open ends with a
// non-zero status when no browser took the page. The process is not the window's: a browser that
// the opener became goes on after the program.
bool LaunchOpener(const QString& page, std::function<void()> failed) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    auto* process = new QProcess;
    ++OpenerCount();
    QObject::connect(process, &QObject::destroyed, [] { --OpenerCount(); });
    process->setProgram(opener);
    process->setArguments({page});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto end = [process, failed](bool ok) {
        if (!ok && failed)
            failed();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [end](int status, QProcess::ExitStatus how) {
        end(how == QProcess::NormalExit && status == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(false);
    });
    process->start();
    return true;
}

void TellNoBrowser(const QString& page, QWidget* owner) {
    Tell(QString::fromUtf8("No se pudo abrir la página de ayuda %1 en el navegador.").arg(page), owner);
}

}  // namespace

std::span<const HelpPage> HelpPages() { return kPages; }

int OpenersRunning() { return OpenerCount(); }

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
    return !page.isEmpty() && LaunchOpener(page, {});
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
    const QPointer<QWidget> window(owner);
    if (LaunchOpener(page, [page, window, hadOwner = owner != nullptr] {
            if (window || !hadOwner)
                TellNoBrowser(page, window);
        }))
        return true;
    TellNoBrowser(page, owner);
    return false;
}

QPushButton* AddWindowHelp(QWidget* window, int context) {
    auto* key = new QShortcut(QKeySequence::HelpContents, window);
    QObject::connect(key, &QShortcut::activated, window, [window, context] { ShowHelp(context, window); });
    auto* button = new QPushButton(QStringLiteral("Ayuda"), window);
    button->setAutoDefault(false);
    SetControlId(button, 9);
    QObject::connect(button, &QPushButton::clicked, window, [window, context] { ShowHelp(context, window); });
    return button;
}

}  // namespace gui
