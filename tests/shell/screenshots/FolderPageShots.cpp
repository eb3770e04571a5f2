/*
 * Sets up one sample folder tree and project, then takes the same series of pictures of the folder
 * page and its dialogs in two ways. DrawFolderPages does the building and hands each window to a
 * callback with a picture name. RenderFolderPages passes a callback that draws offscreen,
 * ShootFolderPages one that shows the window on the desktop. A failed picture turns the result
 * false, but the series runs to its end.
 */
#include "tests/shell/screenshots/FolderPageShots.h"

#include <functional>

#include <QDialog>
#include <QTreeView>
#include <QVBoxLayout>

#include "editor/folders/CAddToListDialog.h"
#include "editor/folders/CFoldersLstDlg.h"
#include "editor/folders/CPropBkFolder.h"
#include "gui/widgets/CTabPageCtrl.h"
#include "projects/project/CBkFolderItem.h"
#include "tests/editor/folders/FolderPageTestSupport.h"
#include "tests/shell/screenshots/DesktopShots.h"
#include "tests/shell/screenshots/OffscreenShots.h"
#include "tests/support/TempDir.h"

namespace screenshots {

namespace {

using ShootFolderPage = std::function<bool(QWidget* window, const char* name)>;

bool DrawFolderPages(const ShootFolderPage& shoot) {
    testsupport::TempDir dir;
    for (const char* file : {"informe 2026.odt", "notas.txt", "presupuesto.ods", "foto.jpg", "borrador.tmp",
                             "Makefile", ".oculto", "Cartas/carta.odt", "Cartas/antigua.txt"})
        dir.WriteFile("Documentos/" + std::string(file), "muestra");
    CBkProject project(dir / "Projects/Documentos", nullptr);
    auto owned = std::make_unique<CBkRootItem>(&project);
    (void)owned->SetRootPath(dir / "Documentos/");
    // The project owns the root from here on; the returned pointer is what the rest of the
    // function works with.
    CBkRootItem* root = project.AddRoot(std::move(owned));
    CBkFolderItem& top = root->GetDefaultFolder();
    top.IncludeList.InsertSorted({"Documento de texto", "*.odt", "", 0x26});
    top.IncludeList.InsertSorted({"Hoja de cálculo", "*.ods", "", 0x66});
    top.IncludeList.InsertSorted({"Texto sencillo", "*.txt", "", 0x22});
    top.ExcludeList.InsertSorted({"Temporal", "*.tmp", "", 0});
    auto folderEntry = std::make_unique<CBkFolderItem>(root);
    // Unlike Cartas/, this folder has an entry in the project but no files written for it above.
    folderEntry->RelativePath = "Viejos/";
    root->AddFolder(std::move(folderEntry));

    foldertest::TestEditor editor(project);
    // Declared after the project and the editor, so it is destroyed before them and takes the
    // page, its child, with it while both still exist.
    QDialog host;
    host.setWindowTitle(QStringLiteral("Project [Documentos]"));
    auto* page = new CPropBkFolder(&editor, &host);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    host.resize(560, 520);
    page->setEnabled(true);
    // The empty path stands for the root's own folder; Cartas/ further down is a sub-folder with
    // no entry of its own.
    foldertest::ShowFolder(*page, editor, *root, "");
    page->FileList()->setCurrentIndex(page->Files()->index(0, 0));

    bool ok = shoot(&host, "folder-page");
    page->Tabs()->SelectPage(1);
    ok &= shoot(&host, "folder-page-exclude");
    page->Tabs()->SelectPage(2);
    ok &= shoot(&host, "folder-page-options");
    page->SaveData(true);
    foldertest::ShowFolder(*page, editor, *root, "Cartas/");
    ok &= shoot(&host, "folder-page-subfolder");
    host.hide();

    CAddToListDialog add(false, "Makefile", &host);
    ok &= shoot(&add, "folder-add-to-list");
    add.hide();
    CFoldersLstDlg list(&editor, root, nullptr, &host);
    ok &= shoot(&list, "folders-list");
    list.hide();
    return ok;
}

}  // namespace

bool RenderFolderPages(const QString& folder) {
    // Holding the folder by reference is enough, as DrawFolderPages uses the callback during the
    // call and does not keep it.
    return DrawFolderPages([&folder](QWidget* window, const char* name) { return RenderWindow(window, folder, name); });
}

bool ShootFolderPages(const QString& folder) {
    return DrawFolderPages([&folder](QWidget* window, const char* name) { return ShowAndShootWindow(window, folder, name); });
}

}  // namespace screenshots
