/*
 * Builds the restore windows one after another from made-up sample data and hands each to a
 * caller's function that takes the picture, so the same sequence serves offscreen and desktop
 * runs. Each window lives on the stack, is drawn, then closed before the next is made. One dialog
 * is drawn a second time while a cell's tool tip is up, through the second function. The results
 * are gathered into one flag.
 */
#include "tests/shell/screenshots/DiskReadShots.h"

#include <QProgressBar>
#include <QTreeWidget>

#include <cstdio>

#include "engine/restore/RestoreRoots.h"
#include "restore/dialogs/CZkBkRootFoldersDlg.h"
#include "restore/dialogs/CZkBkSelectArchivesDlg.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "restore/diskwindow/CZkBkRestoreOptionsDlg.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "tests/shell/screenshots/OffscreenShots.h"
#include "tests/support/TempDir.h"

namespace screenshots {

bool ShootDiskReadWindows(QWidget* owner, const Shoot& shoot, const Shoot& shootWithTip) {
    testsupport::TempDir dir;
    // `&=` calls its right side even when the flag is already false, so one failed picture does
    // not keep the later ones from being tried.
    bool ok = true;
    // Mode 0: an archive of the backup folder handed over by the archive manager.
    restore::DiskReadRequest request;
    request.archive = std::make_shared<CBkArchiveRecord>(
        ArchiveRecordKind::Archive, nullptr, dir.WriteFile("Backup/Documentos/Documentos_20261213_100000_F.zip", "zip"));
    CZkBkDiskRead window(request, owner);
    ok &= shoot(&window, "restore");
    window.close();

    CZkBkDiskReadThread::Options options;
    options.bRestoreProjectState = true;
    CZkBkRestoreOptionsDlg optionsDialog(options, owner);
    ok &= shoot(&optionsDialog, "restore-options");
    optionsDialog.close();

    CZkBkRootFoldersDlg folders("Editar Carpeta Raíz del Backup",
                                {{"Folder 1", "/home/ana/Documentos/"}, {"Folder 2", "/home/ana/Correo/"}}, owner);
    ok &= shoot(&folders, "restore-root-folders");
    folders.close();

    // "Otra carpeta": every root goes below the folder chosen, as the restore moves them there. The
    // paths read the same up to where their column cuts them; a cut one shows whole in its tip.
    std::vector<platform::ui::FolderRow> below = {{"Folder 1", "/home/ana/Documentos/Proyectos 2026/"},
                                                  {"Folder 2", "/home/ana/Documentos/Correo archivado/"}};
    // Rewrites the paths in `below` in place, so it has to come before the dialog is made from
    // that list.
    engine::MoveRootsBelow("/home/ana/Restauraciones/copia de diciembre para revisar/", below);
    CZkBkRootFoldersDlg other("Editar Carpeta Raíz del Backup", below, owner);
    ok &= shoot(&other, "restore-root-folders-other");
    // Row 1, column 1 counts from 0: the second cell of "Folder 2". The dialog must still be open
    // here, which is why it is closed only after the tip's picture. Without a tip the picture is
    // not tried and the whole run counts as failed.
    if (ShowCellTip(other.List(), other.List()->model()->index(1, 1))) {
        ok &= shootWithTip(&other, "restore-root-folders-other-tip");
    } else {
        std::printf("FAILED restore-root-folders-other-tip: the cut cell shows no tip\n");
        ok = false;
    }
    other.close();

    CZkBkSelectArchivesDlg archives("Seleccionar copia de archivos locales",
                                    {{"Documentos_20261212_100000_D.zip", true, true},
                                     {"Documentos_20261211_100000_I.zip", false, false},
                                     {"Documentos_20261210_100000_F.zip", true, true}},
                                    owner);
    ok &= shoot(&archives, "restore-select-archives");
    archives.close();
    return ok;
}

}  // namespace screenshots
