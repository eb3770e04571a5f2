// Every kind of value a person types (root, target folder, file-type text, name, date, mail address,
// folder setting, description), fed to each window that takes it: the project editor, the wizard
// and the settings. Each is refused on its page with a message that names the value, or comes back
// exactly after the save and a load of what was saved.

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <functional>
#include <map>

#include "editor/pages/CPropBkActions.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/pages/CScheduleEditDialog.h"
#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPropBkProject.h"
#include "editor/window/ScheduleItemValues.h"
#include "editor/wizard/CBkWizPropFinal.h"
#include "gui/filetypes/CFileTypeEditDialog.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CBkScheduleItem.h"
#include "shell/CProjectNameDialog.h"
#include "shell/settings/CExtCDWriterPropPage.h"
#include "shell/settings/CMainCfgPropPage.h"
#include "shell/settings/CNotityPropPage.h"
#include "tests/editor/wizard/WizardFixture.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using windowtest::FindById;

namespace {

namespace fs = std::filesystem;

// What became of a typed value: refused (with what the person was told), or what a load of the
// saved file gives back.
struct Outcome {
    bool refused = false;
    QString told;
    QString back;
};

// "@TMP@" in a typed value stands for the row's temporary folder.
QString InDir(const QString& typed, const testsupport::TempDir& dir) {
    return QString(typed).replace(QStringLiteral("@TMP@"), QString::fromStdString(dir.Path()));
}

// A saved project in the folder, reloaded.
std::unique_ptr<CBkProject> Reloaded(const std::string& folder) {
    auto project = std::make_unique<CBkProject>(folder);
    if (!project->Load())
        return nullptr;
    return project;
}

platform::Status SaveProject(CBkProject& project) {
    if (!project.Save())
        return project.GetError();
    return {};
}

using Feeder = std::function<Outcome(const QString& typed, testsupport::TempDir& dir)>;

// The project editor on a saved project, its project page changed by `type`, OK with a save.
Outcome ThroughEditor(testsupport::TempDir& dir, const std::function<void(CPropBkProject&)>& type,
                      const std::function<QString(const CBkProject&)>& read) {
    const std::string folder = dir / "Projects/Fotos";
    {
        CBkProject made(folder);
        made.Target.iTargetType = projects::TargetType::BackupFolder;
        if (!made.Save())
            return {true, QStringLiteral("fixture not saved"), {}};
    }
    std::unique_ptr<CBkProject> project = Reloaded(folder);
    CBkProjectDlg editor(*project, nullptr, SaveProject);
    editor.show();
    type(*qobject_cast<CPropBkProject*>(editor.CurrentPage()));
    testsupport::BoxAnswers boxes;
    editor.accept();
    if (editor.isVisible())
        return {true, boxes.Texts().join('\n'), {}};
    return {false, {}, read(*Reloaded(folder))};
}

// The wizard on a new project, shown at `page` and driven by `type`; Finish saves it.
Outcome ThroughWizard(const std::function<bool(wizardtest::WizardFixture&)>& type,
                      const std::function<QString(const CBkProject&)>& read) {
    wizardtest::WizardFixture f;
    testsupport::BoxAnswers boxes;
    wizardtest::FolderDialogBoxes().clear();
    // What the wizard's pages and its add-folder dialogs told.
    const auto told = [&boxes] { return (wizardtest::FolderDialogBoxes() + boxes.Texts()).join('\n'); };
    CBkProjectWizard& wizard = f.Open();
    if (!type(f))
        return {true, told(), {}};
    // On to the final page with every default; the target, where the row did not choose one, is
    // the backup folder.
    for (int steps = 0; steps < 40 && f.Active() != CBkProjectWizard::kPageFinal; ++steps) {
        if (f.Active() == CBkProjectWizard::kPageTarget)
            f.ChooseTarget(projects::TargetType::BackupFolder);
        const int before = f.Active();
        if (f.Next() == before)
            return {true, told(), {}};
    }
    wizard.PressFinish();
    if (wizard.isVisible())
        return {true, told(), {}};
    if (!f.Project().Save())
        return {true, QString::fromStdString(f.Project().GetError().Text()), {}};
    return {false, {}, read(*Reloaded(f.Project().GetFolderPath()))};
}

// A settings page, then the configuration saved and loaded again.
template <class Page>
Outcome ThroughSettings(testsupport::TempDir& dir, const std::function<void(Page&)>& type,
                        const std::function<QString(const CZkBkConfig&)>& read) {
    CZkBkConfig config(dir / "QuentoBackup.ini");
    config.BackupFolder = dir / "Backup/";
    Page page(&config);
    type(page);
    testsupport::BoxAnswers boxes;
    if (!page.OnOK())
        return {true, boxes.Texts().join('\n'), {}};
    if (!config.Save())
        return {true, QString::fromStdString(config.GetError().Text()), {}};
    CZkBkConfig loaded(dir / "QuentoBackup.ini");
    if (!loaded.Load())
        return {true, QStringLiteral("not loaded"), {}};
    return {false, {}, read(loaded)};
}

// A file type typed in the edit dialog the editor, the wizard and the templates share, added to a
// project's root and read back from the saved project.
Outcome ThroughFileTypeDialog(testsupport::TempDir& dir, const QString& mask, const QString& description,
                              bool wantMask) {
    CBkFileTypeList none;
    CFileTypeEditDialog dialog(QStringLiteral("Add new file type"), CBkFileType{{}, {}, {}, 0x26}, &none, -1, true, nullptr);
    dialog.show();
    FindById<QLineEdit>(&dialog, CFileTypeEditDialog::kExtension)->setText(mask);
    FindById<QLineEdit>(&dialog, CFileTypeEditDialog::kDescription)->setText(description);
    testsupport::BoxAnswers boxes;
    dialog.accept();
    if (dialog.isVisible())
        return {true, boxes.Texts().join('\n'), {}};
    const std::string folder = dir / "Projects/Tipos";
    {
        CBkProject project(folder);
        auto root = std::make_unique<CBkRootItem>(&project);
        (void)root->SetRootPath(dir / "data/");
        if (!root->GetDefaultFolder().AddFileType(true, dialog.Item()))
            return {true, QStringLiteral("not added"), {}};
        project.AddRoot(std::move(root));
        if (!project.Save())
            return {true, QString::fromStdString(project.GetError().Text()), {}};
    }
    const std::unique_ptr<CBkProject> loaded = Reloaded(folder);
    if (!loaded || loaded->GetRootCount() != 1 || loaded->GetRoot(0)->GetDefaultFolder().ExcludeList.GetSize() != 1)
        return {true, QStringLiteral("not read back"), {}};
    const CBkFileType& back = loaded->GetRoot(0)->GetDefaultFolder().ExcludeList[0];
    return {false, {}, QString::fromStdString(wantMask ? back.mask : back.description)};
}

const std::map<QString, Feeder>& Feeders() {
    static const std::map<QString, Feeder> feeders = {
        {"editor description",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughEditor(
                 dir, [&](CPropBkProject& page) { FindById<QLineEdit>(&page, CPropBkProject::kDescription)->setText(typed); },
                 [](const CBkProject& p) { return QString::fromStdString(p.Description); });
         }},
        {"editor target folder",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughEditor(
                 dir,
                 [&](CPropBkProject& page) {
                     auto* target = page.findChild<CPropBkTarget*>();
                     auto* kind = FindById<QComboBox>(target, CPropBkTarget::kTargetKind);
                     kind->setCurrentIndex(kind->findData(int(projects::TargetType::OtherFolder)));
                     FindById<QLineEdit>(target, CPropBkTarget::kFolder)->setText(InDir(typed, dir));
                 },
                 [](const CBkProject& p) { return QString::fromStdString(p.Target.sFolder); });
         }},
        {"editor mail address",
         [](const QString& typed, testsupport::TempDir& dir) -> Outcome {
             CPropBkActions page;
             page.Actions = CBkProjectActions();
             page.SaveData(false);
             FindById<QLineEdit>(&page, CPropBkActions::kNotifyAddress)->setText(typed);
             testsupport::BoxAnswers boxes;
             if (!page.SaveData(true))
                 return {true, boxes.Texts().join('\n'), {}};
             const std::string folder = dir / "Projects/Correo";
             {
                 CBkProject project(folder);
                 project.Actions = page.Actions;
                 if (!project.Save())
                     return {true, QString::fromStdString(project.GetError().Text()), {}};
             }
             return {false, {}, QString::fromStdString(Reloaded(folder)->Actions.sNotifyEMail)};
         }},
        {"editor yearly date",
         [](const QString& typed, testsupport::TempDir& dir) -> Outcome {
             // "day/month"
             const QStringList parts = typed.split('/');
             CScheduleEditDialog::Values values = editor::NewScheduleValues(0, platform::Time::Now());
             values.kind = CScheduleEditDialog::kYearly;
             CScheduleEditDialog dialog(QStringLiteral("Añadir nuevo horario"), values, nullptr);
             dialog.show();
             FindById<QComboBox>(&dialog, CScheduleEditDialog::kDay)->setCurrentIndex(parts[0].toInt());
             FindById<QComboBox>(&dialog, CScheduleEditDialog::kMonth)->setCurrentIndex(parts[1].toInt() - 1);
             testsupport::BoxAnswers boxes;
             dialog.accept();
             if (dialog.isVisible())
                 return {true, boxes.Texts().join('\n'), {}};
             const std::string folder = dir / "Projects/Anual";
             {
                 CBkProject project(folder);
                 CBkScheduleItem item;
                 if (!editor::TakeScheduleValues(dialog.GetValues(), platform::Time::Now(), item))
                     return {true, QStringLiteral("not taken"), {}};
                 project.AddScheduleItem(item);
                 if (!project.Save())
                     return {true, QString::fromStdString(project.GetError().Text()), {}};
             }
             const std::unique_ptr<CBkProject> loaded = Reloaded(folder);
             const CBkScheduleItem& back = loaded->GetSchedule().at(0);
             return {false, {}, QStringLiteral("%1/%2").arg(back.Day).arg(back.Month)};
         }},
        {"file type description",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughFileTypeDialog(dir, QStringLiteral("*.tmp"), typed, false);
         }},
        {"file type mask",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughFileTypeDialog(dir, typed, QStringLiteral("Temporales"), true);
         }},
        {"project name",
         [](const QString& typed, testsupport::TempDir& dir) -> Outcome {
             CProjectNameDialog dialog(QStringLiteral("Proyecto1"), nullptr);
             dialog.show();
             dialog.findChild<QLineEdit*>()->setText(typed);
             testsupport::BoxAnswers boxes;
             dialog.accept();
             if (dialog.isVisible())
                 return {true, boxes.Texts().join('\n'), {}};
             const std::string folder = dir / ("Projects/" + dialog.Name().toStdString());
             {
                 CBkProject project(folder);
                 if (!project.Save())
                     return {true, QString::fromStdString(project.GetError().Text()), {}};
             }
             return {false, {}, QString::fromStdString(Reloaded(folder)->GetName())};
         }},
        {"wizard root",
         [](const QString& typed, testsupport::TempDir&) {
             return ThroughWizard(
                 [&](wizardtest::WizardFixture& f) {
                     fs::create_directories(f.dir / "user/datos");
                     auto first = std::make_unique<CBkRootItem>(&f.Project());
                     (void)first->SetRootPath(f.dir / "user/datos/");
                     f.Project().AddRoot(std::move(first));
                     f.Next();
                     f.ChooseRow(QStringLiteral("Seleccionar Tipo de Archivos (Archivos y Templates)"));
                     f.Next();
                     f.AddFolder(InDir(typed, f.dir));
                     if (!f.NextTo(CBkProjectWizard::kPageFldSum))
                         return false;
                     return f.Next() != CBkProjectWizard::kPageFldSum;
                 },
                 [](const CBkProject& p) {
                     return p.GetRootCount() == 2 ? QString::fromStdString(p.GetRoot(1)->GetRootPath()) : QString();
                 });
         }},
        {"wizard target folder",
         [](const QString& typed, testsupport::TempDir&) {
             return ThroughWizard(
                 [&](wizardtest::WizardFixture& f) {
                     f.wizard->SetActivePage(CBkProjectWizard::kPageTarget);
                     f.ChooseTarget(projects::TargetType::OtherFolder, InDir(typed, f.dir));
                     return f.Next() != CBkProjectWizard::kPageTarget;
                 },
                 [](const CBkProject& p) { return QString::fromStdString(p.Target.sFolder); });
         }},
        {"wizard description",
         [](const QString& typed, testsupport::TempDir&) {
             return ThroughWizard(
                 [&](wizardtest::WizardFixture& f) {
                     f.wizard->SetActivePage(CBkProjectWizard::kPageFinal);
                     FindById<QLineEdit>(f.wizard->GetActivePage(), CBkWizPropFinal::kDescription)->setText(typed);
                     return true;
                 },
                 [](const CBkProject& p) { return QString::fromStdString(p.Description); });
         }},
        {"settings mail address",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CNotityPropPage>(
                 dir, [&](CNotityPropPage& page) { FindById<QLineEdit>(&page, CNotityPropPage::kAdminEMail)->setText(typed); },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.NotifyAccount.sAdminEMail); });
         }},
        {"settings server",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CNotityPropPage>(
                 dir, [&](CNotityPropPage& page) { FindById<QLineEdit>(&page, CNotityPropPage::kSmtpServer)->setText(typed); },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.NotifyAccount.sSmtpServer); });
         }},
        {"settings temp folder",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CMainCfgPropPage>(
                 dir,
                 [&](CMainCfgPropPage& page) {
                     FindById<QComboBox>(&page, CMainCfgPropPage::kTempType)->setCurrentIndex(2);
                     FindById<QLineEdit>(&page, CMainCfgPropPage::kTempFolder)->setText(InDir(typed, dir));
                 },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.sTempFolder); });
         }},
        {"settings backup folder",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CMainCfgPropPage>(
                 dir,
                 [&](CMainCfgPropPage& page) {
                     FindById<QLineEdit>(&page, CMainCfgPropPage::kBackupFolder)->setText(InDir(typed, dir));
                 },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.BackupFolder); });
         }},
        {"settings image folder",
         [](const QString& typed, testsupport::TempDir& dir) {
             return ThroughSettings<CExtCDWriterPropPage>(
                 dir,
                 [&](CExtCDWriterPropPage& page) {
                     for (QLineEdit* edit : page.findChildren<QLineEdit*>())
                         edit->setText(InDir(typed, dir));
                 },
                 [](const CZkBkConfig& c) { return QString::fromStdString(c.sCDStoreDir); });
         }},
    };
    return feeders;
}

}  // namespace

class TestTypedValuesInWindows : public QObject {
    Q_OBJECT

private slots:
    void eachValueIsRefusedOrComesBack_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("expected");  // refused: a part of what was told; else what comes back
        const auto refuse = [](const char* window, const QString& typed, const char* said) {
            QTest::addRow("%s refuses %s", window, qPrintable(QString(typed).replace('\n', "\\n").replace('\t', "\\t")))
                << QString::fromUtf8(window) << typed << true << QString::fromUtf8(said);
        };
        const auto keep = [](const char* window, const QString& typed, const QString& back) {
            QTest::addRow("%s keeps %s", window, qPrintable(typed)) << QString::fromUtf8(window) << typed << false << back;
        };
        // Descriptions and other one-line texts.
        for (const char* window : {"editor description", "wizard description"}) {
            keep(window, QString::fromUtf8("Fotos; año 2025, ñ"), QString::fromUtf8("Fotos; año 2025, ñ"));
            refuse(window, QStringLiteral("uno\ndos"), "La descripción no debe contener saltos de línea");
            refuse(window, QStringLiteral("uno\tdos"), "La descripción no debe contener caracteres de control");
        }
        keep("settings server", QStringLiteral("smtp.corvane.example"), QStringLiteral("smtp.corvane.example"));
        refuse("settings server", QStringLiteral("smtp\r\nX: y"), "El servidor SMTP no debe contener saltos de línea");
        // File-type texts: one field of a ";"-separated line.
        keep("file type description", QStringLiteral("Temporales, no copiar"), QStringLiteral("Temporales, no copiar"));
        refuse("file type description", QStringLiteral("Temporales; no copiar"), "no debe contener \";\"");
        refuse("file type description", QStringLiteral("Temporales\nno"), "no debe contener saltos de línea");
        keep("file type mask", QStringLiteral("*.TMP"), QStringLiteral("*.tmp"));
        refuse("file type mask", QStringLiteral("*.tmp;*.bak"), "La extensión \"*.tmp;*.bak\" no debe contener \";\"");
        // Names.
        keep("project name", QStringLiteral("Fotos de casa"), QStringLiteral("Fotos de casa"));
        refuse("project name", QStringLiteral("Fotos "), "El nombre de proyecto \"Fotos \" no debe empezar ni terminar con un espacio");
        refuse("project name", QStringLiteral(" Fotos"), "no debe empezar ni terminar con un espacio");
        // Dates.
        keep("editor yearly date", QStringLiteral("29/2"), QStringLiteral("29/2"));
        keep("editor yearly date", QStringLiteral("31/12"), QStringLiteral("31/12"));
        refuse("editor yearly date", QStringLiteral("30/2"), "30 de febrero no existe");
        refuse("editor yearly date", QStringLiteral("31/4"), "31 de abril no existe");
        // Mail addresses.
        for (const char* window : {"editor mail address", "settings mail address"}) {
            keep(window, QStringLiteral("ana@corvane.example"), QStringLiteral("ana@corvane.example"));
            refuse(window, QStringLiteral("ana@corvane.example, luis@corvane.example"), "no es una sola dirección de email");
            refuse(window, QStringLiteral("ana.corvane.example"), "no es una dirección de email");
        }
        // Roots.
        keep("wizard root", QStringLiteral("@TMP@/user/fotos"), QStringLiteral("@TMP@/user/fotos/"));
        refuse("wizard root", QStringLiteral("~/Documents"), "no es una ruta completa");
        refuse("wizard root", QStringLiteral("Documentos"), "no es una ruta completa");
        refuse("wizard root", QStringLiteral("@TMP@/user/datos/sub"), "está dentro de la carpeta raíz");
        refuse("wizard root", QStringLiteral("@TMP@/user"), "contiene la carpeta raíz");
        // Target folders.
        for (const char* window : {"editor target folder", "wizard target folder"}) {
            keep(window, QStringLiteral("@TMP@/copias"), QStringLiteral("@TMP@/copias/"));
            refuse(window, QStringLiteral("relbackup"), "La carpeta de destino \"relbackup/\" no es una ruta completa");
            refuse(window, QStringLiteral("/proc/destino"), "La carpeta de destino \"/proc/destino/\" no se puede crear");
        }
        // Folder settings.
        keep("settings temp folder", QStringLiteral("@TMP@"), QStringLiteral("@TMP@/"));
        refuse("settings temp folder", QStringLiteral("@TMP@/no-existe"), "no existe");
        refuse("settings temp folder", QStringLiteral("temporal"), "no es una ruta completa");
        keep("settings backup folder", QStringLiteral("@TMP@/Copias"), QStringLiteral("@TMP@/Copias/"));
        refuse("settings backup folder", QStringLiteral("@TMP@/") + QString(300, 'b'), "de más de 255 bytes");
        keep("settings image folder", QStringLiteral("@TMP@/imagenes"), QStringLiteral("@TMP@/imagenes/"));
        refuse("settings image folder", QStringLiteral("imagenes"), "La carpeta de imágenes de disco \"imagenes/\" no es una ruta completa");
    }
    void eachValueIsRefusedOrComesBack() {
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QString, expected);
        testsupport::TempDir dir;
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        const auto feeder = Feeders().find(window);
        QVERIFY(feeder != Feeders().end());
        const Outcome outcome = feeder->second(typed, dir);
        QCOMPARE(outcome.refused, refused);
        if (refused) {
            QVERIFY2(outcome.told.contains(expected), qPrintable(outcome.told));
        } else {
            // A wizard row has a temporary folder of its own; compare the part below it.
            const QString back = outcome.back;
            QString wanted = InDir(expected, dir);
            if (window.startsWith("wizard") && expected.contains("@TMP@")) {
                wanted = expected.mid(QStringLiteral("@TMP@").size());
                QVERIFY2(back.endsWith(wanted), qPrintable(back));
            } else {
                QCOMPARE(back, wanted);
            }
        }
    }
};

QB_QTEST_MAIN(TestTypedValuesInWindows)
#include "TestTypedValuesInWindows.moc"
