// The monitor's "Restaurar desde Disco": with a project selected it asks "Restore project ..." and
// opens the restore window for that project (mode 1); with none, for any project (mode 2). The
// window asks for the archive at once; cancelling that closes it and the command ends.
#include <QApplication>
#include <QFileDialog>
#include <QTreeWidget>
#include <QtTest>

#include "projects/archives/CBkArchiveIndex.h"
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
        CBkArchiveIndex index(&fixture.config);
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = fixture.manager.get(), .archiveIndex = &index, .errorCounter = &fixture.errors});
        CZkBkMonitorDlg monitor(context);
        monitor.show();
        QVERIFY(monitor.FindCommand(CZkBkMonitorDlg::kRestore)->isEnabled());

        struct Case {
            bool select;
            QMessageBox::StandardButton answer;
            int mode;  // -1: no window
            QString title;
        } cases[] = {
            {false, QMessageBox::Yes, 2, "Restaurar desde Unidad Extraible\\"},
            {true, QMessageBox::Yes, 1, "Restaurar Proyec[Documentos] desde Unidad Extraible"},
            {true, QMessageBox::No, -1, ""},
        };
        for (const Case& c : cases) {
            monitor.ProjectList()->clearSelection();
            if (c.select)
                monitor.ProjectList()->topLevelItem(0)->setSelected(true);
            testsupport::BoxAnswers boxes(c.answer);
            int mode = -1;
            QString title;
            if (c.mode != -1)  // answering "No" opens no window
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
            QCOMPARE(boxes.Texts(), c.select ? QStringList({"Restore project 'Documentos' [Carpeta de documentos]"}) : QStringList());
            for (QWidget* widget : QApplication::topLevelWidgets())
                QVERIFY(!qobject_cast<CZkBkDiskRead*>(widget) || !widget->isVisible());
        }
        // The project's group was made in the archive index for the window.
        QVERIFY(index.GetProject("Documentos", false));
    }
};

QB_QTEST_MAIN(TestMonitorRestore)
#include "TestMonitorRestore.moc"
