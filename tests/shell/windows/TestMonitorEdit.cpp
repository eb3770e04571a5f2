// The monitor's "Editar Propiedades": the editor works on a copy; OK assigns it to the listed
// project, saves it and shows the new description; Cancel changes nothing; a project that left the
// list while the editor was open is not written.
#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPropBkProject.h"
#include "gui/widgets/ControlId.h"
#include "shell/CZkBkMonitorDlg.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

// Types a description into the editor that shows next and closes it with OK or Cancel, or lets
// `meanwhile` run while it is open.
void EditNextProject(const QString& description, bool ok, std::function<void()> meanwhile = {}) {
    testsupport::WhenDialogShows([=](QDialog* dialog) {
        auto* editor = qobject_cast<CBkProjectDlg*>(dialog);
        QVERIFY(editor);
        windowtest::FindById<QLineEdit>(editor->CurrentPage(), CPropBkProject::kDescription)->setText(description);
        if (meanwhile)
            meanwhile();
        if (ok)
            editor->accept();
        else
            editor->reject();
    });
}

}  // namespace

class TestMonitorEdit : public QObject {
    Q_OBJECT
private slots:
    void editAssignsTheCopyBackOnOk() {
        testsupport::TempDir dir;
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        testsupport::ProjectsFixture fixture(dir.Path());
        QVERIFY(fixture.Add("Documentos", "Carpeta de documentos"));
        QVERIFY(fixture.Add("Correo", "Buzones"));
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = fixture.manager.get(), .config = &fixture.config, .errorCounter = &fixture.errors});
        CZkBkMonitorDlg monitor(context);
        monitor.show();
        QVERIFY(monitor.FindCommand(CZkBkMonitorDlg::kEdit)->isEnabled());
        const auto controls = fixture.manager->GetRunControls();
        CBkProject* project = controls[1]->GetProject();
        const std::string stored = testsupport::ReadWholeFile(project->GetFolderPath() + "/project.cfg");
        monitor.ProjectList()->setCurrentItem(monitor.ProjectList()->topLevelItem(1));

        EditNextProject("Cambiada", false);
        monitor.OnEditProject();
        QCOMPARE(project->Description, std::string("Buzones"));
        QCOMPARE(testsupport::ReadWholeFile(project->GetFolderPath() + "/project.cfg"), stored);

        EditNextProject("Cambiada", true);
        monitor.FindCommand(CZkBkMonitorDlg::kEdit)->trigger();
        QCOMPARE(project->Description, std::string("Cambiada"));
        QCOMPARE(monitor.ProjectList()->topLevelItem(1)->text(4), QString("Cambiada"));
        CBkProject reloaded(project->GetFolderPath());
        QVERIFY(reloaded.Load());
        QCOMPARE(reloaded.Description, std::string("Cambiada"));

        // The project is deleted while the editor is open: OK writes nothing and says so.
        testsupport::BoxAnswers boxes;
        EditNextProject("Otra", true, [&] { QVERIFY(fixture.manager->DeleteProject(project)); });
        monitor.OnEditProject();
        QCOMPARE(boxes.Texts(), QStringList{"Can't find project in list"});
        QVERIFY(!QFileInfo::exists(QString::fromStdString(controls[1]->GetProject()->GetFolderPath())));
    }
};

QB_QTEST_MAIN(TestMonitorEdit)
#include "TestMonitorEdit.moc"
