/*
 * Builds small ZIP archives in a temporary folder, opens the archive windows on them and draws
 * each window and its dialogs to a picture. The three Write functions return the path of the
 * archive to open. RenderZipWindows opens the single sample in the viewer and the chain in the
 * browser, then builds the info dialogs from the record each window holds, so OpenZip has to come
 * before them.
 */
#include "tests/shell/screenshots/ZipWindowShots.h"
#include "tests/shell/screenshots/OffscreenShots.h"

#include <QApplication>
#include <QMenu>
#include <QTableView>

#include <filesystem>

#include "restore/dialogs/CZkBkPasswordDlg.h"
#include "restore/dialogs/CZkBkQuestionDlg.h"
#include "restore/zipview/CZkBkZipBrowser.h"
#include "restore/zipview/CZkBkZipExtractDlg.h"
#include "restore/zipview/CZkBkZipInfoDialogs.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipProgressDialog.h"
#include "restore/zipview/ZipRecordList.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/TempDir.h"

namespace screenshots {

std::string WriteSampleArchive(const testsupport::TempDir& dir) {
    std::filesystem::create_directories(dir / "temp");
    const std::string archive = dir / "Proyecto.zip";
    // The long runs of one letter give two files a real size, 40000 and 90000 bytes, beside others
    // of a few bytes.
    ziptest::WriteOurArchive(archive,
                             {{"Documentos/", "", true},
                              {"Documentos/informe anual.odt", std::string(40000, 'i')},
                              {"Documentos/notas.txt", "notas de la reunión"},
                              {"Fotos/playa.jpg", std::string(90000, 'j')},
                              {"leeme.txt", "hola"},
                              {"datos.xyz", "x"}},
                             dir / "src");
    return archive;
}

std::string WriteLockedArchive(const testsupport::TempDir& dir) {
    const std::string archive = dir / "Privado.zip";
    // Works in its own "locked" subfolder, apart from the "src" one of WriteSampleArchive, so both
    // can share one dir.
    ziptest::WriteOurArchive(archive, {{"cuentas.txt", "cuentas"}}, dir / "locked", "clave",
                             platform::ArchiveEncryption::aes256);
    return archive;
}

std::string WriteSampleChain(const testsupport::TempDir& dir) {
    // One inner list per archive, oldest first: cartas/febrero.txt is in the first and again,
    // changed, in the second, while cartas/enero.txt is in the first alone.
    const std::vector<std::string> chain = ziptest::WriteChain(
        dir / "backup",
        {{{"cartas/enero.txt", "enero"}, {"cartas/febrero.txt", "febrero"}},
         {{"cartas/febrero.txt", "febrero, corregido"}, {"presupuesto.ods", std::string(30000, 'p')}},
         {{"agenda.txt", "agenda"}}},
        dir / "chain", "Contabilidad_del_despacho");
    // Removed only after the whole chain is written, so the later archives are still made as
    // successors of the first. The browser then shows a chain with a missing link.
    std::filesystem::remove(chain[0]);
    // The index matches the three lists above; a fourth archive would need chain[3] here.
    return chain[2];
}

bool RenderZipWindows(const QString& folder) {
    const auto shoot = RenderWindow;
    testsupport::TempDir dir;
    // Gathers the result of every picture: one failure makes the function return false, but the
    // later windows are still drawn.
    bool ok = true;
    const std::string archive = WriteSampleArchive(dir);

    // Declared before the dialogs that take it as parent. Locals are destroyed in reverse order,
    // so those dialogs go first and the parent does not try to delete objects that live on the
    // stack.
    CZkBkZipViewer viewer(nullptr);
    viewer.resize(980, 420);
    viewer.OpenZip(archive);
    viewer.List()->selectRow(1);
    viewer.List()->selectRow(2);
    ok &= shoot(&viewer, folder, "zip-viewer");
    // The same selection after a sort by name: it moves with its rows.
    viewer.SortBy(engine::ZipSortKey::Name);
    ok &= shoot(&viewer, folder, "zip-viewer-sorted");
    QMenu* menu = viewer.BuildContextMenu();
    ok &= shoot(menu, folder, "zip-viewer-context-menu");
    // The menu comes as a bare pointer and is freed here, once its picture is taken.
    delete menu;

    CZkBkZipExtractDlg extract(viewer.Options(), false, &viewer);
    ok &= shoot(&extract, folder, "zip-extract");
    CZkBkZipArchiveInfoDlg archiveInfo(viewer.Record(), &viewer);
    ok &= shoot(&archiveInfo, folder, "zip-viewer-archive-info");
    // Index 1 needs at least two rows in the record, which the sample archive's six entries
    // provide.
    CZkBkZipFileInfoDlg fileInfo(viewer.Record(), viewer.Record().rows[1], &viewer);
    ok &= shoot(&fileInfo, folder, "zip-viewer-file-properties");

    // A record of its own: the window's is a job's to write.
    engine::ZipWorkerRecord job(engine::ZipWindowKind::Viewer);
    // The board is filled before the dialog is built on it, with Reset ahead of the values that
    // would otherwise be set on an unprepared board. Since job is declared first, it also outlives
    // the dialog.
    job.board.Reset("Extract files", true);
    job.board.SetStatus("Documentos/informe anual.odt");
    job.board.SetItem(400);
    job.board.SetOverall(650);
    restore::ZipProgressDialog progress(QStringLiteral("Progreso de la Compresión de Archivos"), job,
                                        [] { return 0; }, &viewer);
    ok &= shoot(&progress, folder, "zip-progress");
    progress.hide();

    // One dialog class gives three pictures: the first flag tells a first request from a retry,
    // and the extra true on the third selects the retry of a test.
    CZkBkPasswordDlg firstAsk(false, &viewer);
    ok &= shoot(&firstAsk, folder, "password-first");
    CZkBkPasswordDlg retry(true, &viewer);
    ok &= shoot(&retry, folder, "password-retry");
    CZkBkPasswordDlg testRetry(true, &viewer, true);
    ok &= shoot(&testRetry, folder, "password-retry-test");
    CZkBkQuestionDlg question(QStringLiteral("Extract files"),
                              QStringLiteral("File [/home/ana/Documentos/informe anual.odt] already exists. Overwrite it?"),
                              &viewer);
    ok &= shoot(&question, folder, "overwrite-question");

    const std::string newest = WriteSampleChain(dir);
    // Like the viewer, it has to be declared before the dialogs parented to it.
    CZkBkZipBrowser browser(nullptr, nullptr);
    browser.resize(1100, 400);
    browser.OpenZip(newest);
    ok &= shoot(&browser, folder, "zip-browser");
    CZkBkZipArchiveInfoDlg chainInfo(browser.Record(), &browser);
    ok &= shoot(&chainInfo, folder, "zip-browser-archive-info");
    CZkBkZipFileInfoDlg chainFile(browser.Record(), browser.Record().rows[0], &browser);
    ok &= shoot(&chainFile, folder, "zip-browser-file-properties");
    CZkBkZipLegendDlg legend(&browser);
    ok &= shoot(&legend, folder, "zip-browser-legend");
    browser.close();
    viewer.close();
    return ok;
}

}  // namespace screenshots
