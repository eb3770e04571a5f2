// The monitor's "Extraer Archivos": the ZIP browser opens on the selected project's target folder
// with the mask "*.zip", or on the mask alone when no project is selected.
#include <QApplication>
#include <QFileDialog>
#include <QTreeWidget>
#include <QtTest>

#include "common/PathText.h"
#include "restore/zipview/CZkBkZipBrowser.h"
#include "shell/CZkBkMonitorDlg.h"
#include "tests/restore/zipview/ModalAnswers.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

// The browser the command opened, with the open dialog it shows answered with Cancel.
CZkBkZipBrowser* TakeBrowser(ModalAnswers& answers) {
    // The waits keep the event loop running so that the open dialog can appear and be answered.
    // They end as soon as it is answered, or after 200 waits of 10 ms, about two seconds; the
    // caller then checks Done() itself.
    for (int i = 0; i < 200 && !answers.Done(); ++i) QTest::qWait(10);
    // The command hands back no pointer, so the browser is found by its type among the top-level
    // windows. A hidden one is passed over.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* browser = qobject_cast<CZkBkZipBrowser*>(widget); browser && browser->isVisible()) return browser;
    return nullptr;
}

}  // namespace

class TestMonitorExtract : public QObject {
    Q_OBJECT
private slots:
    void extractOpensTheBrowserOnTheProjectsArchives() {
        testsupport::TempDir dir;
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        testsupport::ProjectsFixture fixture(dir.Path());
        QVERIFY(fixture.Add("Documentos"));
        CBkProject* project = fixture.manager->GetRunControls()[0]->GetProject();
        project->Target.iTargetType = projects::TargetType::OtherFolder;
        // The folder is set without a closing separator, and GetTargetPath() is expected to give
        // it back unchanged. The second case below therefore needs AddBackslash before the mask.
        project->Target.sFolder = dir / "backups";
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = fixture.manager.get(), .errorCounter = &fixture.errors});
        CZkBkMonitorDlg monitor(context);
        monitor.show();
        const std::string target = project->GetTargetPath();
        QCOMPARE(QString::fromStdString(target), QString::fromStdString(dir / "backups"));

        struct Case {
            bool select;
            std::string start;
        } cases[] = {{false, "*.zip"}, {true, common::AddBackslash(target) + "*.zip"}};
        for (const Case& c : cases) {
            // Each case starts with nothing selected, so a row selected earlier cannot decide the
            // start path.
            monitor.ProjectList()->clearSelection();
            if (c.select) monitor.ProjectList()->topLevelItem(0)->setSelected(true);
            ModalAnswers answers;
            // The answer is queued before the command runs, so it is ready when the open dialog
            // shows.
            answers.Then([](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
            monitor.OnExtractFiles();
            CZkBkZipBrowser* browser = TakeBrowser(answers);
            QVERIFY(browser);
            QVERIFY(answers.Done());
            QCOMPARE(answers.texts.size(), 1);
            QCOMPARE(QString::fromStdString(browser->OpenStart()), QString::fromStdString(c.start));
            // The browser is closed and pending events are handled before the next case, so that
            // TakeBrowser finds the window of that case and not this one.
            browser->close();
            QApplication::processEvents();
        }
    }
};

QB_QTEST_MAIN(TestMonitorExtract)
#include "TestMonitorExtract.moc"
