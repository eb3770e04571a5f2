/*
 * Builds a small backup folder in a temporary directory, indexes it, and draws the archive
 * manager, its context menus and the property dialogs from that data. The config names the folder,
 * the index reads it through the config, and the manager and the dialogs show what the index
 * holds. Each picture goes through RenderWindow, and one failure turns the result false without
 * stopping the pictures after it.
 */
#include "tests/shell/screenshots/ArchiveWindowShots.h"
#include "tests/shell/screenshots/OffscreenShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTreeWidget>

#include <filesystem>

#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/config/CZkBkConfig.h"
#include "restore/archives/CArchivePropDlg.h"
#include "restore/archives/CArchivePropFile.h"
#include "restore/archives/CArchivePropProject.h"
#include "restore/archives/CZkBkSaveToDiskDlg.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/TempDir.h"

namespace screenshots {

namespace {

// Lets a property page's worker end, so that the picture shows its sums.
template <class Page>
void AwaitSums(CArchivePropDlg& dialog) {
    // The cast gives null when the first page is of another type; the wait is then skipped.
    auto* page = qobject_cast<Page*>(dialog.Pages().front());
    const QDeadlineTimer deadline(10000);
    // The wait ends after ten seconds even if the worker is still busy, and the picture is then
    // taken as the page stands.
    while (page && page->IsWorking() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
}

}  // namespace

bool RenderArchiveWindows(const QString& folder) {
    testsupport::TempDir dir;
    bool ok = true;
    // The trailing slash matters: project names are appended to this string directly.
    const std::string backup = dir / "Backup/";
    // Two projects, each with a few archives; the newest are not saved yet.
    const std::vector<std::pair<std::string, std::vector<std::string>>> projects = {
        {"Documentos", {"11-28-2026_21#00#00", "12-05-2026_21#00#00", "12-12-2026_21#00#00"}},
        {"Correo", {"12-10-2026_08#30#00", "12-11-2026_08#30#00"}},
    };
    for (const auto& [project, times] : projects) {
        std::filesystem::create_directories(backup + project);
        // The filler text grows with the position, so the sizes differ: 60000, 120000 and 180000
        // bytes for the three archives of Documentos.
        for (size_t i = 0; i < times.size(); ++i)
            ziptest::WriteOurArchive(backup + project + "/" + project + "_m" + times[i] + ".zip",
                                     {{"informe.odt", std::string(60000 * (i + 1), 'i')},
                                      {"notas.txt", "notas de la reunión"}},
                                     dir / "src");
    }
    CZkBkConfig config(dir / "QuentoBackup.ini");
    config.BackupFolder = backup;
    CBkArchiveIndex index(&config);
    index.Load();
    index.Refresh(0, true);
    index.GetProject("Documentos", false)->GetArchives().back()->SetSaved(false);
    index.GetProject("Correo", false)->SetAllSaved(false);

    CZkBkSaveToDiskDlg::Context context;
    // The services hold plain pointers, so config and index are declared before the manager and
    // outlive it.
    context.services = engine::ProgramServices({.archiveIndex = &index, .config = &config});
    CZkBkSaveToDiskDlg manager(context, nullptr);
    manager.ShowNewCheck()->click();  // every archive, the saved ones too
    QTreeWidgetItem* root = manager.Tree()->topLevelItem(0);
    root->child(1)->setExpanded(true);
    manager.SetCheck(root->child(0), CZkBkSaveToDiskDlg::kToggle);
    // Child 2 exists just under Documentos, the project with three archives, so this relies on
    // Documentos being the root's second child.
    manager.SetCheck(root->child(1)->child(2), CZkBkSaveToDiskDlg::kToggle);
    manager.Tree()->setCurrentItem(root->child(1)->child(0));
    ok &= RenderWindow(&manager, folder, "archive-manager");
    for (auto [item, name] : {std::pair{root, "archive-manager-menu-root"},
                              std::pair{root->child(0), "archive-manager-menu-project"},
                              std::pair{root->child(1)->child(0), "archive-manager-menu-archive"}}) {
        QMenu* menu = manager.BuildContextMenu(item);
        ok &= RenderWindow(menu, folder, name);
        // The menu built for each item belongs to this loop.
        delete menu;
    }

    const auto documents = index.GetProject("Documentos", false);
    // The dialogs are locals with the manager as parent: declared after it, they are destroyed
    // first, so the manager never deletes them itself.
    CArchivePropDlg file(documents->GetArchives().back(), &manager);
    AwaitSums<CArchivePropFile>(file);
    ok &= RenderWindow(&file, folder, "archive-properties-file");
    file.reject();
    CArchivePropDlg project(documents, &manager);
    AwaitSums<CArchivePropProject>(project);
    ok &= RenderWindow(&project, folder, "archive-properties-project");
    project.reject();
    // Made from a text alone, this dialog is drawn without waiting for sums.
    CArchivePropDlg none(QStringLiteral("Property: Projects"), &manager);
    ok &= RenderWindow(&none, folder, "archive-properties-none");
    none.reject();
    manager.close();
    return ok;
}

}  // namespace screenshots
