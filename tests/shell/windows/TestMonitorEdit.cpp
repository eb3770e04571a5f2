// The monitor's "Editar Propiedades": the editor works on a copy; OK assigns it to the listed
// project, saves it and shows the new description; Cancel changes nothing; a project that left the
// list while the editor was open is not written.
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPropBkProject.h"
#include "gui/widgets/ControlId.h"
#include "shell/CZkBkMonitorDlg.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/support/DamagedProjectFile.h"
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

// While it lives, ends every dialog (not a message box) that opens with Cancel, and counts them.
class DialogCanceller {
public:
    DialogCanceller() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && !qobject_cast<QMessageBox*>(dialog) && dialog->isVisible() && !dialog->property("cancelled").toBool()) {
                dialog->setProperty("cancelled", true);
                ++m_opened;
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        });
        m_poll.start(5);
    }
    int Opened() const { return m_opened; }

private:
    QTimer m_poll;
    int m_opened = 0;
};

// The monitor over the fixture's projects, shown, its first row selected.
std::unique_ptr<CZkBkMonitorDlg> ShowMonitor(testsupport::ProjectsFixture& fixture) {
    CZkBkMonitorDlg::Context context;
    context.services = engine::ProgramServices({.manager = fixture.manager.get(), .config = &fixture.config, .errorCounter = &fixture.errors});
    auto monitor = std::make_unique<CZkBkMonitorDlg>(context);
    monitor->show();
    monitor->ProjectList()->setCurrentItem(monitor->ProjectList()->topLevelItem(0));
    return monitor;
}

}  // namespace

class TestMonitorEdit : public QObject {
    Q_OBJECT
private slots:
    // A project its runs refuse as damaged is neither edited nor copied: an OK would store the
    // reader's default over the damaged key (with iIncludeMethod gone, a folder entry that takes
    // nothing; with a root's FoldersCount gone, both its folder entries lost). "Editar Propiedades"
    // and "Copiar Perfil a" open no window but a box that names the key, its section and the file,
    // in Spanish; project.cfg keeps its bytes and no copy is made. A missing Level, whose default is
    // exact, is no damage: the editor and the name question open.
    void aDamagedProjectIsNeitherEditedNorCopied_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("iIncludeMethod gone") << "Folder_0_0" << "iIncludeMethod" << true;
        QTest::newRow("FoldersCount gone") << "Folder_0" << "FoldersCount" << true;
        QTest::newRow("Level gone") << "Folder_0_1" << "Level" << false;
    }
    void aDamagedProjectIsNeitherEditedNorCopied() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, damaged);
        testsupport::TempDir dir;
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        testsupport::ProjectsFixture fixture(dir.Path());
        const std::string file = dir.WriteFile("Projects/Ana/project.cfg",
                                               testsupport::GoldenProjectFile(section.toStdString(), key.toStdString()));
        const std::string stored = testsupport::ReadWholeFile(file);
        QVERIFY(fixture.manager->LoadAllProjects());  // as the program finds it at its start
        QCOMPARE(fixture.manager->GetProjectNames(), std::vector<std::string>{"Ana"});
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = fixture.manager.get(), .config = &fixture.config, .errorCounter = &fixture.errors});
        CZkBkMonitorDlg monitor(context);
        monitor.show();
        monitor.ProjectList()->setCurrentItem(monitor.ProjectList()->topLevelItem(0));

        DialogCanceller dialogs;
        testsupport::BoxAnswers boxes;
        monitor.OnEditProject();
        monitor.OnCopyProject();
        QCOMPARE(dialogs.Opened(), damaged ? 0 : 2);
        QCOMPARE(int(boxes.SeenBoxes().size()), damaged ? 2 : 0);
        for (const auto& seen : boxes.SeenBoxes()) {
            QCOMPARE(seen.caption, QString::fromUtf8("Proyecto dañado"));
            QCOMPARE(seen.icon, QMessageBox::Critical);
            QVERIFY2(seen.text.startsWith(QString::fromUtf8("El proyecto \"Ana\" está dañado")), qPrintable(seen.text));
            QVERIFY2(seen.text.contains(QString::fromStdString(file) + QString::fromUtf8(": la clave ") + key +
                                        QString::fromUtf8(" de la sección [") + section + QStringLiteral("] falta")),
                     qPrintable(seen.text));
        }
        QCOMPARE(testsupport::ReadWholeFile(file), stored);
        QCOMPARE(fixture.manager->GetProjectNames(), std::vector<std::string>{"Ana"});
    }

    // Where project.cfg itself is wrong (the project's folder lost it, a folder or a link stands at
    // its name, one that leads to a sound file too), the damage box asks for the file back, not for
    // a key to be mended; a damaged key still asks for that. Nothing is written: a link stays a
    // link, and the file it leads to keeps its bytes.
    void aProjectWhoseFileIsWrongAsksForTheFile_data() {
        QTest::addColumn<QString>("at");  // what stands at project.cfg
        QTest::addColumn<bool>("fileItself");
        QTest::newRow("lost") << "nothing" << true;
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("dangling link") << "dangling" << true;
        QTest::newRow("link to a sound file") << "link" << true;
        QTest::newRow("damaged key") << "damaged" << false;
    }
    void aProjectWhoseFileIsWrongAsksForTheFile() {
        QFETCH(QString, at);
        QFETCH(bool, fileItself);
        namespace fs = std::filesystem;
        testsupport::TempDir dir;
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        testsupport::ProjectsFixture fixture(dir.Path());
        const std::string golden = testsupport::GoldenProjectFile("Main", "PwdKeyCheck");
        const std::string ledTo = dir.WriteFile("Elsewhere/project.cfg", golden);
        const std::string file = dir / "Projects/Ana/project.cfg";
        fs::create_directories(dir / "Projects/Ana");
        if (at == "folder")
            fs::create_directories(file);
        else if (at == "dangling")
            fs::create_symlink(dir / "Gone/project.cfg", file);
        else if (at == "link")
            fs::create_symlink(ledTo, file);
        else if (at == "damaged")
            dir.WriteFile("Projects/Ana/project.cfg", testsupport::GoldenProjectFile("Folder_0", "FoldersCount"));
        QVERIFY(fixture.manager->LoadAllProjects());
        QCOMPARE(fixture.manager->GetProjectNames(), std::vector<std::string>{"Ana"});
        const std::unique_ptr<CZkBkMonitorDlg> monitor = ShowMonitor(fixture);
        DialogCanceller dialogs;
        testsupport::BoxAnswers boxes;
        monitor->OnEditProject();
        QCOMPARE(dialogs.Opened(), 0);
        QCOMPARE(int(boxes.SeenBoxes().size()), 1);
        const QString text = boxes.SeenBoxes().front().text;
        QCOMPARE(text.contains(QStringLiteral("Ponga en su lugar el archivo project.cfg")), fileItself);
        QCOMPARE(text.contains(QStringLiteral("Corrija esa clave")), !fileItself);
        QCOMPARE(fs::is_symlink(file), at == "dangling" || at == "link");
        QCOMPARE(fs::exists(fs::symlink_status(file)), at != "nothing");
        QCOMPARE(testsupport::ReadWholeFile(ledTo), golden);
    }

    // Every damaged file of the table is listed, marked as damaged with its damage in its row; "Editar
    // Propiedades" and "Copiar Perfil a" show the damage box naming the key, and the file keeps its
    // bytes. The byte-order mark's file is sound: its row shows its description and both open.
    void everyDamagedFileIsListedMarkedAndRefused_data() {
        QTest::addColumn<int>("index");
        const auto cases = testsupport::DamagedProjectFiles();
        for (size_t i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name.c_str()) << int(i);
    }
    void everyDamagedFileIsListedMarkedAndRefused() {
        QFETCH(int, index);
        const testsupport::DamagedProjectCase c = testsupport::DamagedProjectFiles().at(size_t(index));
        testsupport::TempDir dir;
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        testsupport::ProjectsFixture fixture(dir.Path());
        const std::string file = dir.WriteFile("Projects/Ana/project.cfg", c.text);
        QVERIFY(fixture.manager->LoadAllProjects());  // as the program finds it at its start
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = fixture.manager.get(), .config = &fixture.config, .errorCounter = &fixture.errors});
        CZkBkMonitorDlg monitor(context);
        monitor.show();
        QCOMPARE(monitor.ProjectList()->topLevelItemCount(), 1);
        QTreeWidgetItem* row = monitor.ProjectList()->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("Ana"));
        const QString told = QString::fromStdString(file + ": " + c.Told());
        QCOMPARE(row->text(4), c.Damaged() ? QString::fromUtf8("Proyecto dañado: ") + told : QStringLiteral("Documentos de Ana"));
        monitor.ProjectList()->setCurrentItem(row);

        DialogCanceller dialogs;
        testsupport::BoxAnswers boxes;
        monitor.OnEditProject();
        monitor.OnCopyProject();
        QCOMPARE(dialogs.Opened(), c.Damaged() ? 0 : 2);
        QCOMPARE(int(boxes.SeenBoxes().size()), c.Damaged() ? 2 : 0);
        for (const auto& seen : boxes.SeenBoxes()) {
            QCOMPARE(seen.caption, QString::fromUtf8("Proyecto dañado"));
            QVERIFY2(seen.text.contains(told), qPrintable(seen.text));
        }
        QCOMPARE(testsupport::ReadWholeFile(file), c.text);
        QCOMPARE(fixture.manager->GetProjectNames(), std::vector<std::string>{"Ana"});
    }

    // Texts written by another program in Latin-1 ("Cádiz" with the byte E1) are shown with U+FFFD
    // for that byte; an OK that changed nothing stores the file with the bytes it had, and a text the
    // person typed is stored in UTF-8.
    void anOkThatChangedNothingKeepsTheBytesOfEveryText() {
        testsupport::TempDir dir;
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        testsupport::ProjectsFixture fixture(dir.Path());
        const std::string latin1 = "C\xE1" "diz";
        auto made = std::make_unique<CBkProject>(fixture.manager->GetProjectsFolder() + "/Ana", fixture.manager.get());
        made->Description = latin1;
        made->Target.iTargetType = projects::TargetType::OtherFolder;
        made->Target.sFolder = dir / ("copias/" + latin1 + "/");
        made->Actions.sNotifyEMail = "ana@" + latin1 + ".example";
        QVERIFY(made->Save());
        fixture.manager->AddProject(std::move(made));
        const std::string file = fixture.manager->GetProjectsFolder() + "/Ana/project.cfg";
        const std::string stored = testsupport::ReadWholeFile(file);
        QVERIFY(stored.find("Description=" + latin1 + "\r\n") != std::string::npos);
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = fixture.manager.get(), .config = &fixture.config, .errorCounter = &fixture.errors});
        CZkBkMonitorDlg monitor(context);
        monitor.show();
        monitor.ProjectList()->setCurrentItem(monitor.ProjectList()->topLevelItem(0));

        testsupport::WhenDialogShows([](QDialog* dialog) {
            auto* editor = qobject_cast<CBkProjectDlg*>(dialog);
            QVERIFY(editor);
            QCOMPARE(windowtest::FindById<QLineEdit>(editor->CurrentPage(), CPropBkProject::kDescription)->text(),
                     QString::fromUtf8("C\xEF\xBF\xBD" "diz"));
            editor->accept();
        });
        monitor.OnEditProject();
        QCOMPARE(testsupport::ReadWholeFile(file), stored);
        QCOMPARE(fixture.manager->GetRunControls()[0]->GetProject()->Description, latin1);

        EditNextProject(QString::fromUtf8("C\xC3\xA1" "diz nueva"), true);
        monitor.OnEditProject();
        const std::string typed = testsupport::ReadWholeFile(file);
        QVERIFY2(typed.find("Description=C\xC3\xA1" "diz nueva\r\n") != std::string::npos, typed.c_str());
        QVERIFY2(typed.find("sFolder=" + dir / ("copias/" + latin1 + "/") + "\r\n") != std::string::npos, typed.c_str());
        QVERIFY2(typed.find("sNotifyEMail=ana@" + latin1 + ".example\r\n") != std::string::npos, typed.c_str());
    }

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
