/*
 * Supplies what the shared ZipWindow needs to act as the catalogue browser: its texts, its open
 * job, its reader and its row order. OpenZipBrowser creates the window, shows it and then starts
 * the opening, either directly or through the file dialog. If the open job fails with openInViewer
 * set, OnOpenFailed hands the path to a viewer window instead.
 */
#include "restore/zipview/CZkBkZipBrowser.h"

#include <utility>

#include <QTimer>

#include "restore/zipview/CZkBkZipInfoDialogs.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipRecordModel.h"
#include "engine/archives/ZipBrowserOpenJob.h"
#include "gui/widgets/HelpPages.h"
#include "engine/archives/ZipEntryAccess.h"

namespace {

const restore::ZipWindow::Texts kBrowserTexts = {
    "Explorador de ZIP", "Explorador de Archivo ZIP", "BkZipBrowser", "Progreso del Archivo ZIP", "Explorador de ZIP",
    gui::kHelpZipBrowser,
};

}  // namespace

CZkBkZipBrowser::CZkBkZipBrowser(std::shared_ptr<CBkArchiveIndex> archiveIndex, QWidget* owner)
    : ZipWindow(engine::ZipWindowKind::Browser, kBrowserTexts, owner, std::move(archiveIndex)) {}

restore::ZipWindow::OpenJob CZkBkZipBrowser::OpenJobOf() const { return &engine::RunBrowserOpenJob; }

void CZkBkZipBrowser::OnOpenFailed(const std::string& path, const engine::ZipJobResult& result) {
    // A viewer of its own, owned as this browser is, as the archive manager opens one.
    if (result.openInViewer) OpenZipViewer(path, parentWidget());
}

std::unique_ptr<engine::ZipEntryAccess> CZkBkZipBrowser::MakeAccess() {
    return std::make_unique<engine::ZipChainAccess>(m_sharedRecord);
}

std::vector<uint32_t> CZkBkZipBrowser::AllRowsForExtract() const { return m_model->Order(); }

void CZkBkZipBrowser::OnLegend() {
    CZkBkZipLegendDlg dialog(this);
    dialog.exec();
}

CZkBkZipBrowser* OpenZipBrowser(const std::string& pathOrMask, std::shared_ptr<CBkArchiveIndex> archiveIndex,
                                QWidget* owner) {
    auto* browser = new CZkBkZipBrowser(std::move(archiveIndex), owner);
    // Qt deletes the window on close, so the returned pointer is valid just until then.
    browser->setAttribute(Qt::WA_DeleteOnClose);
    if (browser->isMinimized()) browser->showNormal();
    browser->show();
    browser->activateWindow();
    if (pathOrMask.find('*') == std::string::npos) {
        browser->OpenZip(pathOrMask);
    } else {
        browser->SetOpenStart(pathOrMask);
        // A zero timer runs the dialog from the event loop, after this function has returned; with
        // the browser as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, browser, &CZkBkZipBrowser::OnFileOpen);
    }
    return browser;
}
