// The monitor's "Restaurar desde Disco": with a project selected it asks "Restore project ...",
// whose buttons name the two routes: the restore window for that project (mode 1) or for any
// project (mode 2); "Cancelar" opens nothing. With none selected, the window for any project. The
// window asks for the archive at once; cancelling that closes it and the command ends. The question
// shows the project's description, else its folders; the window's title says where the archives
// come from: the hard disk for a project whose archives lie in a folder (the backup folder), a
// removable drive for one that backs up to such a drive.
#include <QApplication>
#include <QFileDialog>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "projects/archives/CBkArchiveIndex.h"
#include "projects/project/CBkRootItem.h"
#include "projects/tasks/CBkRunControl.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "shell/CZkBkMonitorDlg.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

class TestMonitorRestore : public QObject {
    Q_OBJECT
private slots:
    void restoreOpensTheRestoreWindowForTheSelectedProjectOrAny() {
        testsupport::TempDir dir;
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        testsupport::ProjectsFixture fixture(dir.Path());
        QVERIFY(fixture.Add("Documentos", "Carpeta de documentos"));
        fixture.manager->FindByName("Documentos")->GetProject()->Target.iTargetType = projects::TargetType::BackupFolder;
        // a project made without a description, backing up a folder to a removable drive
        QVERIFY(fixture.Add("Fotos"));
        {
            CBkProject& fotos = *fixture.manager->FindByName("Fotos")->GetProject();
            auto root = std::make_unique<CBkRootItem>(&fotos);
            QVERIFY(root->SetRootPath("/home/ana/Fotos/"));
            fotos.AddRoot(std::move(root));
            fotos.Target.iTargetType = projects::TargetType::RemovableDrive;
            fotos.Target.drive.Drive = "/media/ana/STICK";
            fotos.bDrvDefaultProp = false;
        }
        CBkArchiveIndex index(&fixture.config);
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = fixture.manager.get(), .archiveIndex = &index, .errorCounter = &fixture.errors});
        CZkBkMonitorDlg monitor(context);
        monitor.show();
        QVERIFY(monitor.FindCommand(CZkBkMonitorDlg::kRestore)->isEnabled());
        // The toolbar's "Restaurar" says what it does, beyond its caption.
        QToolButton* toolButton = nullptr;
        for (QToolButton* button : monitor.findChildren<QToolButton*>()) {
            if (button->defaultAction() && button->defaultAction()->text() == QStringLiteral("Restaurar"))
                toolButton = button;
        }
        QVERIFY(toolButton);
        QVERIFY(toolButton->toolTip().contains(QStringLiteral("el elegido en la lista u otro")));

        struct Case {
            int select;  // the row selected, -1 for none
            QMessageBox::StandardButton answer;
            int mode;  // -1: no window
            QString title;
            QString question;
        } cases[] = {
            {-1, QMessageBox::Yes, 2, "Restaurar desde Unidad Extraible\\", ""},
            {0, QMessageBox::Yes, 1, "Restaurar desde el HardDisk", "Restore project 'Documentos' [Carpeta de documentos]"},
            {1, QMessageBox::Yes, 1, "Restaurar Proyec[Fotos] desde Unidad Extraible", "Restore project 'Fotos' [/home/ana/Fotos/]"},
            {0, QMessageBox::No, 2, "Restaurar desde Unidad Extraible\\", "Restore project 'Documentos' [Carpeta de documentos]"},
            {0, QMessageBox::Cancel, -1, "", "Restore project 'Documentos' [Carpeta de documentos]"},
        };
        for (const Case& c : cases) {
            monitor.ProjectList()->clearSelection();
            if (c.select >= 0)
                monitor.ProjectList()->topLevelItem(c.select)->setSelected(true);
            testsupport::BoxAnswers boxes(c.answer);
            int mode = -1;
            QString title;
            if (c.mode != -1)  // "Cancelar" opens no window
                testsupport::WhenDialogShows([&](QDialog* dialog) {
                    auto* window = qobject_cast<CZkBkDiskRead*>(dialog->parentWidget());
                    if (window) {
                        mode = window->Mode();
                        title = window->windowTitle();
                    }
                    dialog->reject();
                });
            monitor.FindCommand(CZkBkMonitorDlg::kRestore)->trigger();
            QCOMPARE(mode, c.mode);
            QCOMPARE(title, c.title);
            QCOMPARE(boxes.Texts(), c.question.isEmpty() ? QStringList() : QStringList({c.question}));
            if (c.select >= 0) {
                QStringList buttons = boxes.SeenBoxes().front().buttons;
                buttons.sort();
                QCOMPARE(buttons, QStringList({
                    "Cancelar: No restaura nada",
                    "Otro proyecto...: Restaura cualquier proyecto desde el archivo ZIP que elija, no este",
                    QString::fromUtf8("Restaurar este proyecto: Restaura este proyecto desde uno de sus archivos, "
                                      "que elegirá a continuación"),
                }));
            }
            for (QWidget* widget : QApplication::topLevelWidgets())
                QVERIFY(!qobject_cast<CZkBkDiskRead*>(widget) || !widget->isVisible());
        }
        // The project's group was made in the archive index for the window.
        QVERIFY(index.GetProject("Documentos", false));
    }
};

QB_QTEST_MAIN(TestMonitorRestore)
#include "TestMonitorRestore.moc"
