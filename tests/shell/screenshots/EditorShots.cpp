/*
 * Builds sample projects in temporary folders, opens the project editor on them and hands each
 * state of it to a picture function. RenderEditorWindows selects one tree node after another, adds
 * the context menu and the password dialog, and ends by calling ShootProjectPageKinds with
 * RenderWindow. ShootProjectPageKinds changes the backup target, opens a fresh editor for each
 * kind, and then provokes the refusal of a bad description. Results are gathered with &=, which
 * evaluates its right side even after a failure, so one lost picture does not stop the rest.
 */
#include "tests/shell/screenshots/EditorShots.h"
#include "tests/shell/screenshots/OffscreenShots.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

#include "common/ScrambleKey.h"
#include "editor/folders/FolderPagesInstall.h"
#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPasswordDialog.h"
#include "editor/window/CPropBkProject.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CBkScheduleItem.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/TempDir.h"

namespace screenshots {

namespace {

// A description and an enabled schedule with a weekly run at 21:30.
void GiveSampleSchedule(CBkProject& project, const char* description) {
    project.Description = description;
    project.bScheduleEnable = true;
    CBkScheduleItem weekly;
    weekly.Time = platform::Time::FromLocal(2026, 1, 1, 21, 30);
    weekly.Day = 0x01 | 0x04 | 0x10;
    project.AddScheduleItem(weekly);
}

}  // namespace

bool RenderEditorWindows(const QString& folder) {
    const auto shoot = RenderWindow;
    // Declared before the project and the editor, so it is destroyed after them and the sample
    // folders last as long as they do.
    testsupport::TempDir dir;
    for (const char* file : {"Documentos/Cartas/2024/carta.odt", "Documentos/Cartas/2025/carta.odt",
                             "Documentos/Facturas/f.pdf", "Documentos/Fotos/Playa/p.jpg", "Documentos/Notas/n.txt"})
        dir.WriteFile(file, "x");
    CBkProject project(dir / "projects/Documentos");
    GiveSampleSchedule(project, "Carpeta de documentos");
    CBkScheduleItem monthly;
    monthly.Kind = projects::ScheduleKind::Monthly;
    monthly.Time = platform::Time::FromLocal(2026, 1, 1, 3, 0);
    monthly.BackupType = projects::ScheduleBackup::Full;
    project.AddScheduleItem(monthly);
    auto root = std::make_unique<CBkRootItem>(&project);
    (void)root->SetRootPath(dir / "Documentos/");
    // A folder item is given its root as a plain pointer. Moving the unique_ptr into the project
    // further down leaves the object where it is, so that pointer stays good.
    auto cartas = std::make_unique<CBkFolderItem>(root.get());
    cartas->RelativePath = "Cartas/";
    cartas->iIncludeMethod = projects::IncludeMethod::All;
    root->AddFolder(std::move(cartas));
    // No folder Antiguo was written above, so this entry names a folder that is not on disk.
    auto gone = std::make_unique<CBkFolderItem>(root.get());
    gone->RelativePath = "Antiguo/";
    gone->iIncludeMethod = projects::IncludeMethod::FolderExcluded;
    root->AddFolder(std::move(gone));
    project.AddRoot(std::move(root));

    // the root and folder nodes show the folder page, as in the program
    editor::InstallFolderPages({});
    bool ok = true;
    CBkProjectDlg editor(project, nullptr);
    QTreeWidget* tree = editor.Tree();
    // Relies on the sample root being the second child of the tree's top item; the first child is
    // the node pictured as project-editor-new-root.
    QTreeWidgetItem* rootNode = tree->topLevelItem(0)->child(1);
    rootNode->setExpanded(true);
    ok &= shoot(&editor, folder, "project-editor");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    ok &= shoot(&editor, folder, "project-editor-new-root");
    tree->setCurrentItem(rootNode);
    ok &= shoot(&editor, folder, "project-editor-root");
    std::unique_ptr<QMenu> menu(editor.BuildContextMenu());
    ok &= shoot(menu.get(), folder, "project-editor-context-menu");
    editor.hide();

    CPasswordDialog password(true, true, nullptr);
    ok &= shoot(&password, folder, "project-password");
    ok &= ShootProjectPageKinds(folder, RenderWindow);
    return ok;
}

bool ShootProjectPageKinds(const QString& folder,
                           const std::function<bool(QWidget*, const QString&, const char*)>& shoot) {
    testsupport::TempDir dir;
    CBkProject project(dir / "projects/Fotos");
    GiveSampleSchedule(project, "Fotos de la familia");
    CZkBkConfig& config = project.GetConfig();
    config.BackupFolder = "/home/ana/.local/share/QuentoBackup/Backup/";
    config.bEnableAutoDetectDrives = 0;
    config.DiskDrives = {{"/media/ana/USB-DATOS", platform::DriveType::Removable, 16000000000, 1, 1, 0},
                         {"/dev/sr0", platform::DriveType::CdRom, 734003200, 0, 1, 0}};
    project.Target.sFolder = "/mnt/red/copias/ana/";
    struct Kind {
        projects::TargetType type;
        int drive;
        const char* name;
    };
    // The drive number is an index into config.DiskDrives. The second row, for example, joins the
    // type RemovableDrive with DiskDrives[1], /dev/sr0, and so gives the CD picture. The two
    // folder kinds carry index 0, so entry 0 is copied into the target for them too.
    const Kind kinds[] = {{projects::TargetType::RemovableDrive, 0, "project-editor-target-removable"},
                          {projects::TargetType::RemovableDrive, 1, "project-editor-target-cd"},
                          {projects::TargetType::BackupFolder, 0, "project-editor-target-backup-folder"},
                          {projects::TargetType::OtherFolder, 0, "project-editor-target-folder"}};
    bool ok = true;
    for (const Kind& kind : kinds) {
        // The target is set before the editor is built, and each kind has an editor of its own, so
        // no open page has to follow a change made behind it.
        project.Target.iTargetType = kind.type;
        project.Target.drive = config.DiskDrives[static_cast<size_t>(kind.drive)];
        CBkProjectDlg editor(project, nullptr);
        // The picture is of the target: its group in view, wherever the window's size puts it.
        editor.show();
        // Lets the layout settle first, because ensureWidgetVisible scrolls by the geometry the
        // group has at that moment.
        QApplication::processEvents();
        auto* target = windowtest::FindById<QGroupBox>(editor.CurrentPage(), CPropBkProject::kTargetGroup);
        // Without a scroll pane or a target group the picture is still taken, just not scrolled.
        if (auto* pane = editor.findChild<QScrollArea*>(); pane && target)
            pane->ensureWidgetVisible(target, 0, 0);
        ok &= shoot(&editor, folder, kind.name);
        editor.hide();
    }

    // OK with a description the project file cannot hold: the box that names it, over the editor.
    CBkProjectDlg editor(project, nullptr);
    editor.show();
    QLineEdit* description = windowtest::FindById<QLineEdit>(editor.CurrentPage(), CPropBkProject::kDescription);
    // The line break is what makes this description one that must be refused.
    description->setText(QStringLiteral("Fotos de la familia\nen la playa"));
    bool boxShot = false;
    // Set before accept(), which does not return while the box is open: the timer fires in the
    // box's own event loop. With the editor as context, a timer that has not fired is dropped when
    // the editor is destroyed, so the captured locals are not used after their end.
    QTimer::singleShot(0, &editor, [&] {
        QDeadlineTimer deadline(10000);
        while (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box without a parent, or with one in another window, fails here, and the && below then
        // skips its picture.
        const bool over = box && box->parentWidget() && box->parentWidget()->window() == &editor;
        std::printf("%s the box of a refused description %s\n", over ? "ok" : "FAILED",
                    box ? (over ? "is the editor's" : "has another owner") : "did not show");
        boxShot = over && shoot(box, folder, "project-editor-refused-description");
        // A box with the wrong owner is closed too, otherwise accept() below would stay in it.
        if (box)
            box->accept();
    });
    editor.accept();
    // The refusal must leave the editor open; a dialog that accepted would have hidden itself.
    ok &= boxShot && editor.isVisible();
    editor.hide();
    return ok;
}

}  // namespace screenshots
