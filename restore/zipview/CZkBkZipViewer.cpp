/*
 * Sets up the shared ZipWindow as a viewer of archives, with its own texts, open job and reader.
 * OpenZipViewer shows the window first and then opens the path or, when the path is empty, queues
 * the open dialog.
 */
#include "restore/zipview/CZkBkZipViewer.h"

#include <QTimer>

#include "gui/widgets/HelpPages.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipOpenJob.h"

namespace {

const restore::ZipWindow::Texts kViewerTexts = {
    "Zip archive view", "Visor de Archivos Comprimidos", "BkZipViewer", "Progreso de la Compresión de Archivos",
    "Zip archive view", gui::kHelpZipViewer,
};

}  // namespace

CZkBkZipViewer::CZkBkZipViewer(QWidget* owner) : ZipWindow(engine::ZipWindowKind::Viewer, kViewerTexts, owner) {}

restore::ZipWindow::OpenJob CZkBkZipViewer::OpenJobOf() const { return &engine::RunViewerOpenJob; }

std::unique_ptr<engine::ZipEntryAccess> CZkBkZipViewer::MakeAccess() {
    return std::make_unique<engine::ZipOpenArchiveAccess>(m_sharedRecord);
}

// Builds a plain count of the record's rows: three rows give 0, 1, 2, and no rows give an empty
// list.
std::vector<uint32_t> CZkBkZipViewer::AllRowsForExtract() const {
    std::vector<uint32_t> rows(m_record.rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
    return rows;
}

CZkBkZipViewer* OpenZipViewer(const std::string& path, QWidget* owner) {
    auto* viewer = new CZkBkZipViewer(owner);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    if (viewer->isMinimized()) viewer->showNormal();
    viewer->show();
    viewer->activateWindow();
    if (!path.empty()) {
        viewer->OpenZip(path);
    } else {
        // Runs from the event loop after this function has returned; destroying the viewer first
        // cancels it.
        QTimer::singleShot(0, viewer, &CZkBkZipViewer::OnFileOpen);
    }
    return viewer;
}
