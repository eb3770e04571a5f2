// The main window's configuration command on a program home of its own: OK assigns the copy,
// saves it and moves the archive index; Cancel changes nothing but the template list.

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <map>
#include <vector>

#include "projects/config/CZkBkConfig.h"
#include "projects/filetypes/CBkProjectTemplate.h"
#include "projects/project/CBkProject.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/settings/CConfigDialog.h"
#include "shell/settings/CExtCDWriterPropPage.h"
#include "shell/settings/CFileTypesListPropPage.h"
#include "shell/settings/CMainCfgPropPage.h"
#include "shell/settings/CNotityPropPage.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using windowtest::FindById;

class TestConfigurationCommand : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir = std::make_unique<testsupport::TempDir>();
        m_env = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir->Path());
        std::filesystem::create_directories(m_dir->Path() + "/Plugin");
    }
    void cleanup() {
        m_env.reset();
        m_dir.reset();
    }

    void okAssignsSavesAndMovesTheIndex() {
        CQuentoMainDlg main;
        PlacesInHome(main);
        main.Start();
        const std::string newFolder = *m_dir / "OtroBackup/";
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            auto* sheet = static_cast<CConfigDialog*>(dialog);
            FindById<QLineEdit>(sheet->Page(0), CMainCfgPropPage::kTaskLimit)->setText("9");
            FindById<QLineEdit>(sheet->Page(0), CMainCfgPropPage::kBackupFolder)->setText(QString::fromStdString(newFolder));
            dialog->accept();
        });
        main.OnCommand(CQuentoMainDlg::kConfiguration);
        QCOMPARE(main.Config()->nLimitTaskAmount, 9);
        QCOMPARE(main.Config()->BackupFolder, newFolder);
        QVERIFY(std::filesystem::exists(newFolder + "BkFiles.lst"));
        CZkBkConfig saved(*m_dir / "QuentoBackup.ini");
        QVERIFY(saved.Load());
        QCOMPARE(saved.nLimitTaskAmount, 9);
        main.Shutdown();
    }

    // A save that fails is told with its reason and the sheet stays open with what was typed; the
    // live configuration stays as its file holds it, so that a later OK is not lost.
    void aFailedSaveKeepsTheSheetOpen() {
        CQuentoMainDlg main;
        PlacesInHome(main);
        main.Start();
        const int limit = main.Config()->nLimitTaskAmount;
        const std::string ini = *m_dir / "QuentoBackup.ini";
        std::filesystem::remove(ini);
        std::filesystem::create_directories(ini);  // the file cannot be replaced now
        bool stayedOpen = false;
        QString told;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            auto* sheet = static_cast<CConfigDialog*>(dialog);
            FindById<QLineEdit>(sheet->Page(0), CMainCfgPropPage::kTaskLimit)->setText("9");
            testsupport::BoxAnswers boxes;
            dialog->accept();
            stayedOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            told = boxes.Texts().join("\n");
            QCOMPARE(FindById<QLineEdit>(sheet->Page(0), CMainCfgPropPage::kTaskLimit)->text(), QStringLiteral("9"));
            // Once the file can be written, the same OK stores what was typed.
            std::filesystem::remove(ini);
            dialog->accept();
        });
        main.OnCommand(CQuentoMainDlg::kConfiguration);
        QVERIFY(stayedOpen);
        QVERIFY2(told.startsWith(QString::fromUtf8("No se pudo guardar la configuración")), qPrintable(told));
        QVERIFY2(told.contains(QString::fromStdString(ini)), qPrintable(told));
        QCOMPARE(main.Config()->nLimitTaskAmount, 9);
        CZkBkConfig saved(ini);
        QVERIFY(saved.Load());
        QCOMPARE(saved.nLimitTaskAmount, 9);
        QVERIFY(limit != 9);
        main.Shutdown();
    }

    // A store that fails keeps nothing of the OK: the template the templates page wrote before the
    // configuration file failed gets its former bytes back, Cancel then leaves both files as they
    // were, and an OK once the file can be written stores both.
    void aFailedSaveKeepsNoTemplateWritten() {
        QVERIFY(SaveFotosTemplate());
        CQuentoMainDlg main;
        PlacesInHome(main);
        main.Start();
        // Every template as it is: whichever the page shows first is the one changed.
        const std::map<std::string, std::string> templatesBefore = TemplatesNow();
        const std::vector<CBkTemplateInfo> typesBefore = main.Config()->ProjectTypes;
        const std::string ini = *m_dir / "QuentoBackup.ini";
        std::filesystem::remove(ini);
        std::filesystem::create_directories(ini);  // the file cannot be replaced now
        std::string shown;
        for (const bool retried : {false, true}) {
            QString told;
            testsupport::WhenDialogShows([&](QDialog* dialog) {
                auto* sheet = static_cast<CConfigDialog*>(dialog);
                FindById<QLineEdit>(sheet->Page(0), CMainCfgPropPage::kTaskLimit)->setText("9");
                auto* templates = static_cast<CFileTypesListPropPage*>(sheet->Page(3));
                FindById<QLineEdit>(templates, CFileTypesListPropPage::kDescription)->setText("Fotos y vídeos");
                shown = templates->Current().path;
                testsupport::BoxAnswers boxes;
                dialog->accept();
                told = boxes.Texts().join("\n");
                QVERIFY(TemplatesNow() == templatesBefore);
                if (!retried) {
                    dialog->reject();
                    return;
                }
                std::filesystem::remove(ini);
                dialog->accept();
                QCOMPARE(dialog->result(), int(QDialog::Accepted));
            });
            main.OnCommand(CQuentoMainDlg::kConfiguration);
            QVERIFY2(told.startsWith(QString::fromUtf8("No se pudo guardar la configuración")), qPrintable(told));
            if (!retried) {
                QVERIFY(TemplatesNow() == templatesBefore);
                QCOMPARE(main.Config()->ProjectTypes.size(), typesBefore.size());
                for (size_t i = 0; i < typesBefore.size(); ++i)
                    QCOMPARE(main.Config()->ProjectTypes[i].Description, typesBefore[i].Description);
                QVERIFY(main.Config()->nLimitTaskAmount != 9);
            }
        }
        CBkProjectTemplate stored;
        QVERIFY(stored.Load(shown));
        QCOMPARE(stored.Description, std::string("Fotos y vídeos"));
        CZkBkConfig saved(ini);
        QVERIFY(saved.Load());
        QCOMPARE(saved.nLimitTaskAmount, 9);
        main.Shutdown();
    }

    // Every page checks before any page writes: an image folder the CD/DVD page refuses leaves the
    // template the templates page was changed on unwritten, and the sheet open; Cancel then leaves
    // every file as it was.
    void aLaterPagesRefusalWritesNoTemplate() {
        QVERIFY(SaveFotosTemplate());
        CQuentoMainDlg main;
        PlacesInHome(main);
        main.Start();
        const std::map<std::string, std::string> templatesBefore = TemplatesNow();
        const std::string ini = *m_dir / "QuentoBackup.ini";
        const bool iniBefore = std::filesystem::exists(ini);
        const std::string iniBytes = iniBefore ? testsupport::ReadWholeFile(ini) : std::string();
        QString told;
        bool stayedOpen = false;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            auto* sheet = static_cast<CConfigDialog*>(dialog);
            auto* templates = static_cast<CFileTypesListPropPage*>(sheet->Page(3));
            FindById<QLineEdit>(templates, CFileTypesListPropPage::kDescription)->setText("Fotos y vídeos");
            FindById<QLineEdit>(sheet->Page(5), CExtCDWriterPropPage::kImageFolder)->setText("imagenes");
            testsupport::BoxAnswers boxes;
            dialog->accept();
            told = boxes.Texts().join("\n");
            stayedOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            QVERIFY(TemplatesNow() == templatesBefore);
            dialog->reject();
        });
        main.OnCommand(CQuentoMainDlg::kConfiguration);
        QVERIFY(stayedOpen);
        QVERIFY2(told.contains(QString::fromUtf8("La carpeta de imágenes de disco")), qPrintable(told));
        QVERIFY(TemplatesNow() == templatesBefore);
        QCOMPARE(std::filesystem::exists(ini), iniBefore);
        if (iniBefore)
            QCOMPARE(testsupport::ReadWholeFile(ini), iniBytes);
        main.Shutdown();
    }

    void cancelBringsOverOnlyTheTemplates() {
        CQuentoMainDlg main;
        PlacesInHome(main);
        main.Start();
        const int limit = main.Config()->nLimitTaskAmount;
        const size_t templates = main.Config()->ProjectTypes.size();
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            auto* sheet = static_cast<CConfigDialog*>(dialog);
            FindById<QLineEdit>(sheet->Page(0), CMainCfgPropPage::kTaskLimit)->setText("7");
            testsupport::WhenDialogShows([](QDialog* names) {
                names->findChild<QLineEdit*>()->setText("Nueva");
                names->accept();
            });
            static_cast<CFileTypesListPropPage*>(sheet->Page(3))->OnNewTemplate();
            dialog->reject();
        });
        main.OnCommand(CQuentoMainDlg::kConfiguration);
        QCOMPARE(main.Config()->nLimitTaskAmount, limit);
        QCOMPARE(main.Config()->ProjectTypes.size(), templates + 1);
        QCOMPARE(main.Config()->ProjectTypes.back().Path, *m_dir / "Plugin/Nueva.fsh");
        main.Shutdown();
    }

    // A mail account that would leave a project unable to send the mail it asks for is taken only
    // once the person confirms it, told why in the project rules' words: No keeps the sheet open
    // with nothing taken or stored (the other pages' values neither); Yes stores the configuration
    // whole. An account that could not send that mail before asks nothing.
    void anAccountThatStopsAProjectsMailIsConfirmed_data() {
        QTest::addColumn<bool>("sendingBefore");  // the stored account sends the project's mail
        QTest::addColumn<int>("emptied");         // the field of the mail page emptied
        QTest::addColumn<int>("answer");          // Yes or No; NoButton: no question
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("testedFirst");  // "Enviar Test" pressed before OK
        const int server = CNotityPropPage::kSmtpServer;
        const int sender = CNotityPropPage::kEMailAddr;
        const int admin = CNotityPropPage::kAdminEMail;
        QTest::newRow("no server, kept") << true << server << int(QMessageBox::No) << "no hay servidor SMTP" << false;
        QTest::newRow("no server, taken") << true << server << int(QMessageBox::Yes) << "no hay servidor SMTP" << false;
        QTest::newRow("no sender, kept") << true << sender << int(QMessageBox::No) << "no hay dirección de remitente"
                                         << false;
        QTest::newRow("no recipient, kept") << true << admin << int(QMessageBox::No) << "no hay destinatario" << false;
        QTest::newRow("unable before") << false << server << int(QMessageBox::NoButton) << QString() << false;
        // The test mail writes the typed account into the sheet's copy early: the question still
        // weighs the change against the account the sheet opened with.
        QTest::newRow("no sender, tested first") << true << sender << int(QMessageBox::No)
                                                 << "no hay dirección de remitente" << true;
        QTest::newRow("no server, tested first, taken") << true << server << int(QMessageBox::Yes)
                                                        << "no hay servidor SMTP" << true;
    }
    void anAccountThatStopsAProjectsMailIsConfirmed() {
        QFETCH(bool, sendingBefore);
        QFETCH(int, emptied);
        QFETCH(int, answer);
        QFETCH(QString, reason);
        QFETCH(bool, testedFirst);
        const std::string ini = *m_dir / "QuentoBackup.ini";
        {
            CZkBkConfig stored(ini);
            stored.NotifyAccount.sSmtpServer = "smtp.corvane.example";
            stored.NotifyAccount.sEMailAddr = sendingBefore ? "copias@corvane.example" : "";
            stored.NotifyAccount.sAdminEMail = "ana@corvane.example";
            QVERIFY(stored.Save());
            CBkProject fotos(*m_dir / "Projects/Fotos");
            fotos.Target.iTargetType = projects::TargetType::BackupFolder;
            fotos.Actions.bOnErrorEMail = true;
            QVERIFY(fotos.Save());
        }
        const std::string fileBefore = testsupport::ReadWholeFile(ini);
        CQuentoMainDlg main;
        PlacesInHome(main);
        main.Start();
        const CZkBkConfigSettings liveBefore = *main.Config();
        bool stayedOpen = false;
        std::vector<testsupport::BoxAnswers::Seen> seen;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            auto* sheet = static_cast<CConfigDialog*>(dialog);
            FindById<QLineEdit>(sheet->Page(0), CMainCfgPropPage::kTaskLimit)->setText("7");
            FindById<QLineEdit>(sheet->Page(2), emptied)->clear();
            testsupport::BoxAnswers boxes(QMessageBox::StandardButton(answer == QMessageBox::NoButton ? QMessageBox::Ok : answer));
            if (testedFirst) {
                // Refused before any connection, in the program's words, the typed account in the copy.
                boxes.Then(QMessageBox::Ok);
                static_cast<CNotityPropPage*>(sheet->Page(2))->OnSendTest();
                QTRY_COMPARE(boxes.SeenBoxes().size(), size_t{1});
                const QString told = boxes.SeenBoxes().front().text;
                QVERIFY2(told.startsWith(QStringLiteral("Error: No se ha indicado")), qPrintable(told));
                boxes.Clear();
            }
            dialog->accept();
            stayedOpen = dialog->isVisible();
            seen = boxes.SeenBoxes();
            if (stayedOpen)
                dialog->reject();
        });
        main.OnCommand(CQuentoMainDlg::kConfiguration);
        if (answer == QMessageBox::NoButton) {
            QVERIFY(seen.empty());
        } else {
            QCOMPARE(seen.size(), size_t{1});
            QCOMPARE(seen.front().defaultButton, QMessageBox::No);
            QVERIFY2(seen.front().text.contains(QStringLiteral("Fotos: \"Enviar email\" necesita la cuenta de correo: ") + reason),
                     qPrintable(seen.front().text));
        }
        QCOMPARE(stayedOpen, answer == QMessageBox::No);
        if (answer == QMessageBox::No) {
            QVERIFY(static_cast<const CZkBkConfigSettings&>(*main.Config()) == liveBefore);
            QCOMPARE(testsupport::ReadWholeFile(ini), fileBefore);
        } else {
            QCOMPARE(main.Config()->nLimitTaskAmount, 7);
            CZkBkConfig saved(ini);
            QVERIFY(saved.Load());
            QCOMPARE(saved.nLimitTaskAmount, 7);
            QCOMPARE(emptied == CNotityPropPage::kSmtpServer ? saved.NotifyAccount.sSmtpServer : saved.NotifyAccount.sEMailAddr,
                     std::string());
        }
        main.Shutdown();
    }

private:
    // The start-up page works in the test's own folders, never the user's.
    // A template of the test's own in the home's Plugin folder; false when it could not be saved.
    bool SaveFotosTemplate() const {
        CBkProjectTemplate fotos;
        fotos.path = *m_dir / "Plugin/Fotos.fsh";
        fotos.Description = "Fotos de casa";
        return fotos.Save();
    }
    // Every template file of the home, path and bytes.
    std::map<std::string, std::string> TemplatesNow() const {
        std::map<std::string, std::string> now;
        for (const auto& file : std::filesystem::directory_iterator(*m_dir / "Plugin"))
            now[file.path()] = testsupport::ReadWholeFile(file.path());
        return now;
    }
    void PlacesInHome(CQuentoMainDlg& main) const {
        StartupPlaces& places = main.m_startupPlaces;
        places.startup = {*m_dir / "autostart", *m_dir / "xdg-autostart"};
        places.menu = {*m_dir / "applications", *m_dir / "share-applications"};
        places.desktop = {*m_dir / "Escritorio", *m_dir / "Escritorio"};
        places.program = "/usr/bin/true";
    }

    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_env;
};

QB_QTEST_MAIN(TestConfigurationCommand)
#include "TestConfigurationCommand.moc"
