// The configuration pages driven offscreen on a copy of the configuration: each page's checks as a
// table, the backup folder that cannot be used, the stored password, the start-up entries in a
// temporary home, the drive dialog's sizes and the templates page on a temporary program home.

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QCheckBox>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/ScrambleKey.h"
#include "common/SizeDateText.h"
#include "common/TimeSizeSystem.h"
#include "platform/core/HeldFolder.h"
#include "platform/core/SystemTree.h"
#include "projects/config/CZkBkConfig.h"
#include "gui/widgets/CTabPageCtrl.h"
#include "projects/filetypes/CBkProjectTemplate.h"
#include "shell/settings/CBkStartupPropPage.h"
#include "shell/settings/CConfigDialog.h"
#include "gui/widgets/DriveControls.h"
#include "shell/settings/CDiskDriveEditDialog.h"
#include "shell/settings/CDiskDrivesPropPage.h"
#include "shell/settings/CFileTypesListPropPage.h"
#include "shell/settings/CMainCfgPropPage.h"
#include "shell/settings/CNotityPropPage.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FuseMount.h"
#include "tests/support/LoopMount.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using windowtest::FindById;

namespace {

namespace fs = std::filesystem;

// Setting the text from code sends neither textEdited nor editingFinished, so a page sees it as a
// changed value and not as keyboard input. Tests that need the keyboard's effect use
// QTest::keyClicks or emit the signal themselves. The id must belong to a QLineEdit of the page,
// because the result is used without a null check.
void SetText(QWidget* page, int id, const QString& text) {
    FindById<QLineEdit>(page, id)->setText(text);
}

// In each pair, index 0 is the folder of this user and index 1 the one shared by all users; the
// start-up tests rely on that order. The desktop has the same folder in both positions. Nothing is
// created here: a folder exists only if a test or the page makes it, so a test can check that a
// refused choice left none behind.
StartupPlaces PlacesIn(const testsupport::TempDir& dir, const std::string& program) {
    StartupPlaces places;
    places.startup = {dir / "home/.config/autostart", dir / "etc/xdg/autostart"};
    places.menu = {dir / "home/.local/share/applications", dir / "usr/share/applications"};
    places.desktop = {dir / "home/Escritorio", dir / "home/Escritorio"};
    places.program = program;
    places.programFolder = dir / "opt";
    return places;
}

// Returns an empty string when the validator is silent and exits with 0. Otherwise it returns the
// validator's own words plus the exit code, so a failed QCOMPARE against QString() prints the
// complaint itself. Callers first look for the executable, since a validator that never started
// has no output either.
QString Validate(const std::string& path) {
    QProcess validate;
    validate.start("desktop-file-validate", {QString::fromStdString(path)});
    validate.waitForFinished(30000);
    return QString(validate.readAllStandardOutput() + validate.readAllStandardError()) +
           (validate.exitCode() == 0 ? QString() : QStringLiteral("exit %1").arg(validate.exitCode()));
}

// The templates page on a program home of its own, with no template yet.
struct TemplatesHome {
    // The members are built before this body runs, so the environment variable already names the
    // temporary home when GetPluginFolder is asked for its path. The folder is made before the
    // types are loaded, which gives a list that starts empty.
    TemplatesHome() {
        fs::create_directories(CZkBkConfig::GetPluginFolder());
        config.LoadProjectTypes();
    }
    // Made with "Nueva" and the names typed, in order.
    void MakeTemplates(std::initializer_list<const char*> names) {
        // The dialog's answer has to be arranged before OnNewTemplate is called, because that call
        // returns only after its dialog has closed. One answer is arranged for each name, and the
        // last template made is left as the selected one.
        for (const char* name : names) {
            testsupport::WhenDialogShows([name](QDialog* dialog) {
                dialog->findChild<QLineEdit*>()->setText(name);
                dialog->accept();
            });
            page.OnNewTemplate();
        }
    }

    // The order of these members matters. The folder comes first, then the path in it, the
    // variable that points to it, the configuration that uses it and last the page that holds a
    // pointer to the configuration. Destruction runs backwards: the page goes before its
    // configuration, and the variable is restored before the folder is removed.
    testsupport::TempDir dir;
    const std::string homePath = dir / "home";
    testsupport::EnvGuard home{"QUENTOBACKUP_HOME", homePath};
    CZkBkConfig config{homePath + "/QuentoBackup.ini"};
    CFileTypesListPropPage page{&config};
};

// The names in a folder, in order.
std::string NamesIn(const std::string& folder) {
    // A directory iterator gives names in no fixed order, so they are sorted before they are
    // joined. Each name is preceded by a blank: a folder with Nueva.fsh and Musica.fsh gives "
    // Musica.fsh Nueva.fsh", and an empty folder gives an empty string. One comparison thus proves
    // both what is there and that nothing else is.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += " " + name;
    return joined;
}

}  // namespace

// Qt Test runs the private slots one after another. A slot whose name ends in _data fills the
// table for the slot of the same name without that ending, which then runs once for each row. The
// tests share no fields: each builds its own configuration and pages, so a row cannot see what an
// earlier one stored.
class TestSettingsPages : public QObject {
    Q_OBJECT

private slots:
    // The rows stand on both sides of the task limit's bounds: 1 and 255 are taken, 0 and 256
    // refused. Since no accepted value is negative, -1 is free to mark a refusal.
    void mainPageNumbers_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");  // -1: refused
        QTest::newRow("task limit 1") << int(CMainCfgPropPage::kTaskLimit) << "1" << 1;
        QTest::newRow("task limit 255 with blanks") << int(CMainCfgPropPage::kTaskLimit) << " 255 " << 255;
        QTest::newRow("task limit 0") << int(CMainCfgPropPage::kTaskLimit) << "0" << -1;
        QTest::newRow("task limit 256") << int(CMainCfgPropPage::kTaskLimit) << "256" << -1;
        QTest::newRow("task limit not a number") << int(CMainCfgPropPage::kTaskLimit) << "12a" << -1;
        QTest::newRow("task limit negative") << int(CMainCfgPropPage::kTaskLimit) << "-3" << -1;
        QTest::newRow("backup log 10") << int(CMainCfgPropPage::kBackupLogSize) << "10" << 10;
        QTest::newRow("backup log empty") << int(CMainCfgPropPage::kBackupLogSize) << "" << -1;
        // This number does not fit in 32 bits. Cut down to them it would become 1215752191, a
        // positive number that looks plausible, so the row checks that the text is refused and not
        // wrapped round.
        QTest::newRow("config log huge") << int(CMainCfgPropPage::kConfigLogSize) << "99999999999" << -1;
    }
    void mainPageNumbers() {
        QFETCH(int, id);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        testsupport::TempDir dir;
        CZkBkConfig config(dir / "QuentoBackup.ini");
        // OnOK checks the backup folder too. A usable one is given here so that the number typed
        // is the one thing the page can object to.
        config.BackupFolder = dir / "Backup/";
        CMainCfgPropPage page(&config);
        SetText(&page, id, typed);
        // The object has to exist before OnOK: it answers the message boxes that would otherwise
        // wait for a user, and it keeps their texts for the checks below.
        testsupport::BoxAnswers boxes;
        const bool taken = page.OnOK();
        QCOMPARE(taken, stored != -1);
        if (stored == -1) {
            QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
            QVERIFY(boxes.Texts().front().startsWith("Ingrese un número entre"));
            // The test never sets this field, so 2 is the value a new configuration starts with.
            // Finding it again shows that the refused text was not stored, whichever of the three
            // fields was typed in.
            QCOMPARE(config.nLimitTaskAmount, 2);
        } else {
            // Picks the field that belongs to the edit under test; an id that is neither the task
            // limit nor the backup log is taken as the configuration log.
            const int32_t value = id == CMainCfgPropPage::kTaskLimit ? config.nLimitTaskAmount
                                  : id == CMainCfgPropPage::kBackupLogSize ? config.nLimitBKLog : config.nLimitCfgLog;
            QCOMPARE(value, stored);
        }
    }

    // A backup folder that cannot be made is refused with the reason and the sheet stays open;
    // one that can be made is taken with its final '/'.
    void unusableBackupFolderKeepsTheSheetOpen() {
        testsupport::TempDir dir;
        // A plain file stands where a parent folder would be needed, so the folder below it cannot
        // be made by any user, root included. A folder without write permission would not stop
        // root.
        const std::string file = dir.WriteFile("plain-file", "x");
        CZkBkConfig config(dir / "QuentoBackup.ini");
        config.BackupFolder = dir / "Backup/";
        CConfigDialog sheet("Configurar Corvane", &config, QIcon(), nullptr, 0, PlacesIn(dir, "/usr/bin/true"));
        sheet.show();
        SetText(sheet.Page(0), CMainCfgPropPage::kBackupFolder, QString::fromStdString(file + "/Backup"));
        testsupport::BoxAnswers boxes;
        // accept goes through the whole sheet, as its OK button does. The sheet has to stay
        // visible with its result still at Rejected, the value a dialog has until it is accepted,
        // and exactly one box must have given the reason.
        sheet.accept();
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY(boxes.Texts().front().startsWith("No se puede usar la carpeta para el Backup"));
        QCOMPARE(config.BackupFolder, dir / "Backup/");

        // This folder does not exist yet, but its parent does, so the page can take it. OnOK is
        // called on the page alone, which stores the value without closing the sheet.
        SetText(sheet.Page(0), CMainCfgPropPage::kBackupFolder, QString::fromStdString(dir / "Nueva"));
        QVERIFY(sheet.Page(0)->OnOK());
        QCOMPARE(config.BackupFolder, dir / "Nueva/");
        // Two limits of the check itself: a path must be absolute, and a folder with several
        // missing levels above it is refused, whereas "Nueva" above, with just its last level
        // missing, was accepted.
        QCOMPARE(shell::CheckBackupFolder("relative/folder").Ok(), false);
        QCOMPARE(shell::CheckBackupFolder(dir / "missing/two/levels").Ok(), false);
    }

    void tempFolderTypeKeepsTheTypedFolder() {
        testsupport::TempDir dir;
        CZkBkConfig config(dir / "QuentoBackup.ini");
        config.BackupFolder = dir / "Backup/";
        CMainCfgPropPage page(&config);
        auto* type = FindById<QComboBox>(&page, CMainCfgPropPage::kTempType);
        auto* folder = FindById<QLineEdit>(&page, CMainCfgPropPage::kTempFolder);
        // The folder must really exist, because the OK at the end of the test refuses a temporary
        // folder that is missing.
        fs::create_directories(dir / "mytemp");
        // Index 2 is the folder chosen by the user and index 1 the one inside the backup folder.
        // Going 2, 1, 2 shows that the page remembers the typed folder while the edit displays the
        // derived one, read-only, and puts it back afterwards. Without that memory the derived
        // path would end up stored as the user's choice.
        type->setCurrentIndex(2);
        folder->setText(QString::fromStdString(dir / "mytemp"));
        type->setCurrentIndex(1);
        QCOMPARE(folder->text(), QString::fromStdString(CZkBkConfig::GetTempFolderOf(projects::TempFolderType::InBackupFolder,
                                                                                    config.BackupFolder, "")));
        QVERIFY(folder->isReadOnly());
        type->setCurrentIndex(2);
        QCOMPARE(folder->text(), QString::fromStdString(dir / "mytemp"));
        QVERIFY(page.OnOK());
        QCOMPARE(config.sTempFolder, dir / "mytemp/");
    }

    // "User defined" chosen and a folder typed, then OK at once: the typed folder is stored, and
    // one that does not exist or cannot be written is refused by name.
    void typedTempFolderIsStored_data() {
        // "typed" is a name inside the temporary folder, and "said" is a piece of the message
        // expected on refusal; it stays empty for the row that is accepted.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("said");
        QTest::newRow("existing") << "temporal" << true << QString();
        QTest::newRow("missing") << "no-existe" << false << "no existe";
        // The empty name is a mark for the relative path. Names in this table are joined to the
        // temporary folder, which makes them absolute, so a relative path could not be written
        // here directly.
        QTest::newRow("relative") << "" << false << "ruta completa";
        // Something does exist at this path, but it is a file; the page answers as it does for a
        // missing folder.
        QTest::newRow("a file") << "fichero" << false << "no existe";
    }
    void typedTempFolderIsStored() {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(QString, said);
        testsupport::TempDir dir;
        fs::create_directories(dir / "temporal");
        dir.WriteFile("fichero", "x");
        CZkBkConfig config(dir / "QuentoBackup.ini");
        config.BackupFolder = dir / "Backup/";
        CMainCfgPropPage page(&config);
        // The type is chosen before the text is set, because with the other choice the edit is
        // read-only and shows a derived path. OnOK follows with no editingFinished in between, so
        // the page has to read the edit itself and cannot count on having been told of the change.
        FindById<QComboBox>(&page, CMainCfgPropPage::kTempType)->setCurrentIndex(2);
        const QString folder = typed.isEmpty() ? QStringLiteral("relativa/temp") : QString::fromStdString(dir / typed.toStdString());
        FindById<QLineEdit>(&page, CMainCfgPropPage::kTempFolder)->setText(folder);
        testsupport::BoxAnswers boxes;
        QCOMPARE(page.OnOK(), taken);
        if (taken) {
            // The stored folder gains a final '/', which the typed text did not have.
            QCOMPARE(config.sTempFolder, folder.toStdString() + "/");
            QCOMPARE(config.iTempType, projects::TempFolderType::InChosenFolder);
        } else {
            QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
            QVERIFY2(boxes.Texts().front().contains(said), qPrintable(boxes.Texts().front()));
            QVERIFY(boxes.Texts().front().contains("La carpeta temporal"));
            // The field was empty in the new configuration, so empty afterwards means that the
            // refused folder was not stored even in part.
            QVERIFY(config.sTempFolder.empty());
        }
    }

    // A backup folder whose name no file system takes is refused by the page, with the reason.
    void overlongBackupFolderIsRefused() {
        testsupport::TempDir dir;
        CZkBkConfig config(dir / "QuentoBackup.ini");
        config.BackupFolder = dir / "Backup/";
        CMainCfgPropPage page(&config);
        // One path component of 300 characters is past the 255 bytes that common Linux file
        // systems allow for a name. The parent folder exists, so the length is the one reason left
        // for a refusal.
        SetText(&page, CMainCfgPropPage::kBackupFolder, QString::fromStdString(dir / std::string(300, 'b')));
        testsupport::BoxAnswers boxes;
        QVERIFY(!page.OnOK());
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY2(boxes.Texts().front().contains("de más de 255"), qPrintable(boxes.Texts().front()));
        QCOMPARE(config.BackupFolder, dir / "Backup/");
    }

    // Settings another program stored in Latin-1 ("Cádiz" as the byte E1) are shown with U+FFFD; an
    // OK that changed nothing keeps their bytes: the backup and temporary folders stay the folders
    // they name (passed through with the keyboard too), the mail account's texts stay as they were.
    void latin1SettingsKeepTheirBytesThroughAnUnchangedOK() {
        testsupport::TempDir dir;
        // The literal is split after the byte because a hexadecimal escape takes in as many hex
        // digits as follow: written in one piece, the 'd' of "diz" would be read as part of the
        // escape.
        const std::string backup = dir / "C\xE1" "diz/";
        const std::string temp = dir / "Temporal C\xE1" "diz/";
        fs::create_directories(backup);
        fs::create_directories(temp);
        // Both types are tried because the temporary edit is filled differently: with
        // InBackupFolder it shows a path derived from the backup folder, with InChosenFolder the
        // stored one. In either case the stored bytes must survive.
        for (const projects::TempFolderType type :
             {projects::TempFolderType::InBackupFolder, projects::TempFolderType::InChosenFolder}) {
            CZkBkConfig config(dir / "QuentoBackup.ini");
            config.BackupFolder = backup;
            config.iTempType = type;
            config.sTempFolder = temp;
            CMainCfgPropPage page(&config);
            // Leaving an edit with the keyboard sends editingFinished although nothing was typed.
            // The signal is sent by hand here, so a page that took it as a change would write the
            // text with U+FFFD back over the original bytes.
            for (const int id : {int(CMainCfgPropPage::kBackupFolder), int(CMainCfgPropPage::kTempFolder)})
                emit FindById<QLineEdit>(&page, id)->editingFinished();
            testsupport::BoxAnswers boxes;
            QVERIFY2(page.OnOK(), qPrintable(boxes.Texts().join("\n")));
            QCOMPARE(config.BackupFolder, backup);
            QCOMPARE(config.sTempFolder, temp);
        }
        CZkBkConfig config(dir / "QuentoBackup.ini");
        // A reference and not a copy, so the checks at the end see what the page wrote into the
        // configuration. The copy taken in "stored" is what they are compared with.
        CZkBkNotifyAccount& account = config.NotifyAccount;
        account.sSmtpServer = "correo.c\xE1" "diz.es";
        account.sSmtpLogin = "jos\xE9";
        account.sFromName = "Jos\xE9 de C\xE1" "diz";
        // The two addresses are plain ASCII and well formed, so that neither gives the page a
        // reason to refuse; the bytes under test are in the server, the login and the name.
        account.sEMailAddr = "jose@example.org";
        account.sAdminEMail = "admin@example.org";
        const CZkBkNotifyAccount stored = account;
        CNotityPropPage page(&config);
        testsupport::BoxAnswers boxes;
        QVERIFY2(page.OnOK(), qPrintable(boxes.Texts().join("\n")));
        QCOMPARE(account.sSmtpServer, stored.sSmtpServer);
        QCOMPARE(account.sSmtpLogin, stored.sSmtpLogin);
        QCOMPARE(account.sFromName, stored.sFromName);
    }

    // Zero can mark a refusal here because it is itself outside the range that is accepted, 1 to
    // 65535.
    void smtpPort_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("port");  // 0: refused
        QTest::newRow("587") << "587" << 587;
        QTest::newRow("blanks") << " 587 " << 587;
        QTest::newRow("lowest") << "1" << 1;
        QTest::newRow("highest") << "65535" << 65535;
        // 65561 is 65536 + 25, so a port cut to 16 bits would quietly become 25, a valid one. The
        // row makes sure the range is checked on the full number.
        QTest::newRow("beyond 65535") << "65561" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("letters after") << "587a" << 0;
        // The value 25 would be in range; it is the sign that is refused, although common number
        // parsers accept it.
        QTest::newRow("sign") << "+25" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void smtpPort() {
        QFETCH(QString, typed);
        QFETCH(int, port);
        // No file is expected at this path. The page works on the configuration in memory, so the
        // test needs no folder of its own.
        CZkBkConfig config("/nonexistent/QuentoBackup.ini");
        // The port starts at a value that is in no row of the table and is not the usual 25. After
        // a refusal, 2525 therefore proves that the old port was kept and not replaced by a
        // default.
        config.NotifyAccount.iSmtpPort = 2525;
        CNotityPropPage page(&config);
        SetText(&page, CNotityPropPage::kPort, typed);
        testsupport::BoxAnswers boxes;
        QCOMPARE(page.OnOK(), port != 0);
        QCOMPARE(config.NotifyAccount.iSmtpPort, port != 0 ? port : 2525);
        if (port == 0)
            QCOMPARE(boxes.Texts(), QStringList{"El puerto debe ser un número entre 1 y 65535."});
    }

    void sslSwitchesThePort() {
        CZkBkConfig config("/nonexistent/QuentoBackup.ini");
        CNotityPropPage page(&config);
        auto* ssl = FindById<QCheckBox>(&page, CNotityPropPage::kSsl);
        // The box starts unchecked, so the first click turns it on and gives 465, and the second
        // turns it off and brings back 25. click() acts as a user does and sends clicked, which
        // setChecked would not.
        ssl->click();
        QCOMPARE(FindById<QLineEdit>(&page, CNotityPropPage::kPort)->text(), QString("465"));
        ssl->click();
        QCOMPARE(FindById<QLineEdit>(&page, CNotityPropPage::kPort)->text(), QString("25"));
    }

    // The stored password never comes back into the edit; untouched it stays, typed it changes.
    void storedPasswordIsNeverShown() {
        testsupport::TempDir dir;
        // The key has to be loaded before SetPassword and GetPassword are used below; it is kept
        // in the test's own folder.
        QVERIFY(ScrambleKey::Load(dir.Path()));
        CZkBkConfig config("/nonexistent/QuentoBackup.ini");
        config.NotifyAccount.sSmtpPwd.SetPassword("s3creto");
        {
            // The first page is left with its edit empty. That must mean "unchanged" and not "no
            // password", and the placeholder is what tells the user that one is stored.
            CNotityPropPage page(&config);
            auto* password = FindById<QLineEdit>(&page, CNotityPropPage::kPassword);
            QCOMPARE(password->text(), QString());
            QVERIFY(!password->placeholderText().isEmpty());
            QVERIFY(page.OnOK());
            QCOMPARE(config.NotifyAccount.sSmtpPwd.GetPassword(), std::string("s3creto"));
        }
        CNotityPropPage page(&config);
        auto* password = FindById<QLineEdit>(&page, CNotityPropPage::kPassword);
        // Typed through key events and not with setText, so the page receives the same signals as
        // from a user at the keyboard.
        QTest::keyClicks(password, "nueva");
        QVERIFY(page.OnOK());
        QCOMPARE(config.NotifyAccount.sSmtpPwd.GetPassword(), std::string("nueva"));
    }

    // Entries for this user, written for a program whose path needs quoting, pass the validator
    // and are read back by a new page; "Inicio Manual" removes the log-in entry again.
    void startupEntriesAreWrittenAndReadBack() {
        testsupport::TempDir dir;
        // The path has a blank, a percent sign, double quotes and a dollar sign, each of which
        // needs treatment in an Exec line. No such program is created: the test compares the text
        // written, and nothing is started.
        const std::string program = dir / "opt/Quento Backup/100% \"real\"/quento$backup";
        const StartupPlaces places = PlacesIn(dir, program);
        {
            CBkStartupPropPage page(places);
            QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kStartByHand)->isChecked());
            // The page is not shown in this test, so isVisible would be false for each of its
            // widgets. isVisibleTo asks whether the box would appear if the page were shown, and
            // so tells a hidden box from one that is merely not on screen.
            QVERIFY(!FindById<QCheckBox>(&page, CBkStartupPropPage::kQuickLaunch)->isVisibleTo(&page));
            FindById<QRadioButton>(&page, CBkStartupPropPage::kStartAtLogIn)->setChecked(true);
            FindById<QCheckBox>(&page, CBkStartupPropPage::kStartMenu)->setChecked(true);
            FindById<QCheckBox>(&page, CBkStartupPropPage::kDesktop)->setChecked(true);
            QVERIFY(page.OnOK());
        }
        const std::string entry = StartupPlaces::kEntryName;
        const std::string startupEntry = StartupPlaces::kStartupEntryName;
        // The log-in entry has a file name of its own, while the menu and the desktop share the
        // other one. All three are expected in the folders at index 0, those of this user.
        for (const std::string& path : {places.startup[0] + "/" + startupEntry, places.menu[0] + "/" + entry,
                                        places.desktop[0] + "/" + entry}) {
            QVERIFY2(fs::exists(path), path.c_str());
            if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
                QCOMPARE(Validate(path), QString());
            // The expected text has two layers of escaping. Inside a quoted argument a double
            // quote or a dollar sign takes a backslash, and the rules for string values then
            // double that backslash: $backup is written as two backslashes and $backup. The
            // percent sign is doubled because a single one starts a field code.
            QVERIFY(testsupport::ReadWholeFile(path).find(
                        "Exec=\"" + dir.Path() + "/opt/Quento Backup/100%% \\\\\"real\\\\\"/quento\\\\$backup\"") !=
                    std::string::npos);
        }
        {
            // A new page given the same places has nothing but the files to learn from, so these
            // values show that the entries can be read back. Mode 0 is the start at log-in and
            // users 0 is this user, as chosen on the first page.
            CBkStartupPropPage page(places);
            QCOMPARE(page.m_nStartMode, 0);
            QCOMPARE(page.m_nUsers, 0);
            QVERIFY(page.m_bStartMenu && page.m_bDesktop);
            FindById<QRadioButton>(&page, CBkStartupPropPage::kStartByHand)->setChecked(true);
            QVERIFY(page.OnOK());
        }
        // Going back to the manual start removes the log-in entry alone; the menu entry is a
        // separate choice and must still be there.
        QVERIFY(!fs::exists(places.startup[0] + "/" + startupEntry));
        QVERIFY(fs::exists(places.menu[0] + "/" + entry));
        // The skip comes last on purpose: it ends the test, so the checks that need no validator
        // have all run by now, and the report still tells that the validation was left out.
        if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
            QSKIP("desktop-file-validate is missing (scripts/install-deps.sh installs it)");
    }

    // The package's log-in entry for every user: the page shows it; a user turns it off for
    // themselves (an entry of their own, Hidden=true, that the validator accepts) and on again; the
    // shared entry is never touched from there.
    void sharedLogInEntryIsTurnedOffForThisUserAndOnAgain() {
        testsupport::TempDir dir;
        const StartupPlaces places = PlacesIn(dir, "/usr/bin/QuentoBackup");
        const std::string entry = StartupPlaces::kStartupEntryName;
        const std::string shared = places.startup[1] + "/" + entry;
        const std::string own = places.startup[0] + "/" + entry;
        // Kept in a variable so that the shared file can be compared with it byte for byte after
        // each OK.
        const std::string packaged = "[Desktop Entry]\nType=Application\nName=QuentoBackup\nExec=QuentoBackup\n";
        dir.WriteFile("etc/xdg/autostart/" + entry, packaged);
        {
            CBkStartupPropPage page(places);
            QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kStartAtLogIn)->isChecked());
            QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kAllUsers)->isChecked());
            QVERIFY(page.OnOK());  // nothing changed: nothing written
            QVERIFY(!fs::exists(own));
            // The page opened on "all users", where the shared entry had been found. The change to
            // this user comes with the manual start, so OK writes an entry of the user's own and
            // leaves the shared file alone.
            FindById<QRadioButton>(&page, CBkStartupPropPage::kThisUser)->setChecked(true);
            FindById<QRadioButton>(&page, CBkStartupPropPage::kStartByHand)->setChecked(true);
            QVERIFY(page.OnOK());
        }
        QCOMPARE(testsupport::ReadWholeFile(shared), packaged);
        // Removing a file would not do here, since the shared entry would still start the program.
        // Under the autostart rules an entry of the same name in the user's folder takes
        // precedence over the shared one, and Hidden=true in it means that nothing is started.
        QVERIFY(testsupport::ReadWholeFile(own).find("\nHidden=true\n") != std::string::npos);
        if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
            QCOMPARE(Validate(own), QString());
        {
            // The hidden entry of the user must win over the shared one, which still asks for a
            // start: the page has to show the manual start, and show it as a choice of this user.
            CBkStartupPropPage page(places);
            QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kStartByHand)->isChecked());
            QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kThisUser)->isChecked());
            // on again for everyone: this user's own entry goes, the shared one decides
            FindById<QRadioButton>(&page, CBkStartupPropPage::kAllUsers)->setChecked(true);
            FindById<QRadioButton>(&page, CBkStartupPropPage::kStartAtLogIn)->setChecked(true);
            QVERIFY(page.OnOK());
        }
        QVERIFY(!fs::exists(own));
        QCOMPARE(testsupport::ReadWholeFile(shared), packaged);
        {
            // on again for this user alone: an entry of their own that starts the program
            CBkStartupPropPage page(places);
            // Only the user choice is changed: the page already shows the start at log-in, taken
            // from the shared entry. The same start is now wanted from an entry of the user's own.
            FindById<QRadioButton>(&page, CBkStartupPropPage::kThisUser)->setChecked(true);
            QVERIFY(page.OnOK());
        }
        // The entry must have no Hidden key left and must have an Exec line, as it now replaces
        // the shared one for this user.
        QVERIFY(testsupport::ReadWholeFile(own).find("Hidden") == std::string::npos);
        QVERIFY(testsupport::ReadWholeFile(own).find("Exec=") != std::string::npos);
        QCOMPARE(testsupport::ReadWholeFile(shared), packaged);
        CBkStartupPropPage page(places);
        QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kStartAtLogIn)->isChecked());
        QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kThisUser)->isChecked());
    }

    // The package's entry in a folder this user cannot write: the page shows that the program starts
    // at log-in, offers her own entry, and "Inicio Manual" with OK turns the start off for her alone.
    void aUserWhoCannotWriteTheSharedEntryTurnsHerStartOffInOneStep() {
        testsupport::TempDir dir;
        StartupPlaces places = PlacesIn(dir, "/usr/bin/QuentoBackup");
        const std::string entry = StartupPlaces::kStartupEntryName;
        const std::string packaged = "[Desktop Entry]\nType=Application\nName=QuentoBackup\nExec=QuentoBackup\n";
        dir.WriteFile("shared-autostart/" + entry, packaged);
        // Root writes anywhere but on a read-only file system: a read-only mirror of the folder.
        std::unique_ptr<testsupport::FuseMount> readOnly;
        // Permission bits do not hold root back, so root gets the read-only mount, which refuses
        // writes by anyone, while other users get a folder of mode 0555. The mount is declared
        // after the temporary folder and is thus undone before that folder is removed.
        if (::geteuid() == 0) {
            fs::create_directories(dir / "etc/xdg/autostart");
            readOnly = std::make_unique<testsupport::FuseMount>(dir / "shared-autostart", dir / "etc/xdg/autostart", true);
            if (!readOnly->Skip().empty())
                QSKIP(readOnly->Skip().c_str());
            places.startup[1] = readOnly->MountPoint();
        } else {
            places.startup[1] = dir / "shared-autostart";
            QVERIFY(::chmod(places.startup[1].c_str(), 0555) == 0);
        }
        const std::string own = places.startup[0] + "/" + entry;
        {
            // Unlike in the previous test, "this user" is selected although no entry of hers
            // exists yet. With a shared folder that cannot be written, it is the one choice that
            // can succeed, and the manual start is then a single step.
            CBkStartupPropPage page(places);
            QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kStartAtLogIn)->isChecked());
            QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kThisUser)->isChecked());
            FindById<QRadioButton>(&page, CBkStartupPropPage::kStartByHand)->setChecked(true);
            // An empty list of texts after OK is part of the check: the shared entry that cannot
            // be written must not cause a message as long as the user changes her own.
            testsupport::BoxAnswers boxes;
            QVERIFY(page.OnOK());
            QCOMPARE(boxes.Texts(), QStringList());
        }
        QVERIFY(testsupport::ReadWholeFile(own).find("\nHidden=true\n") != std::string::npos);
        QCOMPARE(testsupport::ReadWholeFile(places.startup[1] + "/" + entry), packaged);
        CBkStartupPropPage page(places);
        QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kStartByHand)->isChecked());
        QVERIFY(FindById<QRadioButton>(&page, CBkStartupPropPage::kThisUser)->isChecked());
        // All users from there: refused in Spanish, naming the folder.
        FindById<QRadioButton>(&page, CBkStartupPropPage::kAllUsers)->setChecked(true);
        testsupport::BoxAnswers boxes;
        QVERIFY(!page.OnOK());
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts().front().contains(QString::fromStdString(places.startup[1])));
        // These words would come from the English text of a system error such as "Permission
        // denied". The message has to name the folder without passing that text on to the user.
        QVERIFY(!boxes.Texts().front().contains(QStringLiteral("writing")));
        QVERIFY(!boxes.Texts().front().contains(QStringLiteral("denied")));
        // The write permission is given back because the entry inside a folder of mode 0555 could
        // not be deleted when the temporary folder is cleaned up. Under root the mode was not
        // changed.
        if (::geteuid() != 0)
            ::chmod(places.startup[1].c_str(), 0755);
    }

    // All users: the shared folders must be writable; otherwise a word, and nothing changes.
    void allUsersWithoutRightsIsRefused() {
        testsupport::TempDir dir;
        StartupPlaces places = PlacesIn(dir, "/usr/bin/true");
        // The parent of the shared folder is a plain file, so the folder cannot be made, not even
        // by root, and the test needs no special mount.
        places.startup[1] = dir.WriteFile("not-a-folder", "x") + "/autostart";
        CBkStartupPropPage page(places);
        FindById<QRadioButton>(&page, CBkStartupPropPage::kAllUsers)->setChecked(true);
        FindById<QRadioButton>(&page, CBkStartupPropPage::kStartAtLogIn)->setChecked(true);
        testsupport::BoxAnswers boxes;
        QVERIFY(!page.OnOK());
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY(boxes.Texts().front().startsWith("Los accesos para todos los usuarios necesitan permiso"));
        // The shared menu folder could have been created, as nothing stands in its way. Its
        // absence shows that the rights were checked before the page began to write.
        QVERIFY(!fs::exists(places.menu[1]));
    }

    // The sheet: a start-up choice that cannot be made, among other changes, is refused before
    // anything is stored or taken; Cancel then keeps the configuration as it was, whole.
    void aRefusedStartUpChoiceStoresNothing() {
        testsupport::TempDir dir;
        StartupPlaces places = PlacesIn(dir, "/usr/bin/true");
        places.startup[1] = dir.WriteFile("not-a-folder", "x") + "/autostart";
        CZkBkConfig config(dir / "QuentoBackup.ini");
        config.BackupFolder = dir / "Backup/";
        config.NotifyAccount.sFromName = "Copias";
        // A full copy from before the sheet exists, to compare with after Cancel.
        const CZkBkConfig before(config);
        int commits = 0;
        // The last argument is called when the sheet stores the configuration. This one counts its
        // calls and reports success, so a count of 0 below means that the sheet did not get as far
        // as storing.
        CConfigDialog sheet("Configurar Corvane", &config, QIcon(), nullptr, 0, places, [&] {
            ++commits;
            return platform::Status();
        });
        sheet.show();
        // Pages 0 and 2 get valid changes and page 1, between them, the choice that must fail. If
        // the pages were taken one by one, the folder of page 0 would already be in the
        // configuration when page 1 refused.
        SetText(sheet.Page(2), CNotityPropPage::kFromName, QStringLiteral("Copias de Ana"));
        SetText(sheet.Page(0), CMainCfgPropPage::kBackupFolder, QString::fromStdString(dir / "Otra"));
        FindById<QRadioButton>(sheet.Page(1), CBkStartupPropPage::kAllUsers)->setChecked(true);
        FindById<QRadioButton>(sheet.Page(1), CBkStartupPropPage::kStartAtLogIn)->setChecked(true);
        testsupport::BoxAnswers boxes;
        sheet.accept();
        QVERIFY(sheet.isVisible());
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY(boxes.Texts().front().startsWith("Los accesos para todos los usuarios necesitan permiso"));
        QCOMPARE(commits, 0);
        // The sheet turns to the page that refused, so the user sees the choice the message is
        // about.
        QCOMPARE(sheet.Tabs()->currentIndex(), 1);
        sheet.reject();
        QVERIFY(config.NotifyAccount == before.NotifyAccount);
        QCOMPARE(config.BackupFolder, before.BackupFolder);
        QVERIFY(!fs::exists(places.menu[1]));
    }

    // Size 0 is a valid result, the stored form of "Auto", so a refusal is marked with -1. "Auto"
    // depends on the other control too: the same word is taken with direct write and refused
    // without it.
    void driveSizes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("directWrite");
        QTest::addColumn<qlonglong>("size");  // -1: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("auto with direct write") << "Auto" << true << 0LL << "";
        QTest::newRow("auto in lower case") << "  auto " << true << 0LL << "";
        QTest::newRow("auto without direct write") << "Auto" << false << -1LL << "Auto disk size ENABLED only for directwrite disks!";
        // The preset is taken from the table that fills the control, so the text is exactly what a
        // user would pick from the list, including its no-break spaces. The number expected is
        // written out here, as a check on how the text is read.
        QTest::newRow("no-break spaces") << QString::fromUtf8(gui::kDriveSizePresets[1]) << false << 362400LL << "";
        QTest::newRow("plain spaces") << QString::fromUtf8(gui::kDriveSizePresets[4]) << false << 1457500LL << "";
        // The expected size comes from the parser itself, so this row checks that the dialog hands
        // the text over and stores the result, and not how 4.37 GB is rounded.
        QTest::newRow("gigabytes") << "4.37 GB" << false << qlonglong(common::ParseSize("4.37 GB")) << "";
        QTest::newRow("empty") << "" << false << -1LL << "Wrong disk size!";
        QTest::newRow("letters") << "grande" << false << -1LL << "Wrong disk size!";
    }
    void driveSizes() {
        QFETCH(QString, typed);
        QFETCH(bool, directWrite);
        QFETCH(qlonglong, size);
        QFETCH(QString, message);
        CDiskDrive drive{"/media/usb", platform::DriveType::Removable, 1000000, 0, 1, 0};
        CDiskDriveEditDialog dialog("Edit disk drive property", drive, false, nullptr);
        dialog.show();
        // Both controls are set before accept, since whether "Auto" is allowed depends on the pair
        // of them.
        FindById<QComboBox>(&dialog, CDiskDriveEditDialog::kSize)->setEditText(typed);
        FindById<QCheckBox>(&dialog, CDiskDriveEditDialog::kDirectWrite)->setChecked(directWrite);
        testsupport::BoxAnswers boxes;
        dialog.accept();
        if (size == -1) {
            QVERIFY(dialog.isVisible());
            // Comparing the whole list also proves that exactly one box appeared, and the dialog
            // stays open for another try.
            QCOMPARE(boxes.Texts(), QStringList{message});
        } else {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(qlonglong(dialog.Drive().Size), size);
        }
    }

    void cdDriveDirectWriteSwitchesTheSize() {
        // The drive starts at 681574400 bytes, which is 650 times 1048576; with direct write on,
        // the dialog offers 576716800, which is 550 times 1048576. The second click has to bring
        // the first size back. Both are compared through FormatSizeShort, so the test does not
        // depend on how a size is written.
        CDiskDrive drive{"/media/cdrom", platform::DriveType::CdRom, 681574400, 0, 1, 0};
        CDiskDriveEditDialog dialog("Edit disk drive property", drive, true, nullptr);
        auto* size = FindById<QComboBox>(&dialog, CDiskDriveEditDialog::kSize);
        FindById<QCheckBox>(&dialog, CDiskDriveEditDialog::kDirectWrite)->click();
        QCOMPARE(size->currentText(), QString::fromStdString(common::FormatSizeShort(576716800)));
        FindById<QCheckBox>(&dialog, CDiskDriveEditDialog::kDirectWrite)->click();
        QCOMPARE(size->currentText(), QString::fromStdString(common::FormatSizeShort(681574400)));
    }

    // New, switch with "Guardar los cambios", remove: the files follow at once.
    void templatesAreMadeSavedAndRemoved() {
        TemplatesHome t;
        CFileTypesListPropPage& page = t.page;
        CZkBkConfig& config = t.config;
        auto* combo = FindById<QComboBox>(&page, CFileTypesListPropPage::kTemplate);
        QCOMPARE(combo->count(), 0);
        // With no template in the list there is nothing a description could belong to, so the edit
        // is disabled.
        QVERIFY(!FindById<QLineEdit>(&page, CFileTypesListPropPage::kDescription)->isEnabled());

        // The names show both cases of the extension: "Fotos.txt" has its own replaced and becomes
        // Fotos.fsh, and "Musica" simply gets .fsh.
        t.MakeTemplates({"Fotos.txt", "Musica"});
        const std::string fotos = CZkBkConfig::GetPluginFolder() + "Fotos.fsh";
        QVERIFY(fs::exists(fotos));
        QVERIFY(fs::exists(CZkBkConfig::GetPluginFolder() + "Musica.fsh"));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), QString("Musica.fsh"));
        QVERIFY(page.IsChanged());

        // Musica is the selected template at this point, so the text belongs to it, even though
        // the combo has moved to Fotos by the time the question is asked.
        SetText(&page, CFileTypesListPropPage::kDescription, "Canciones");
        combo->setCurrentIndex(0);
        testsupport::BoxAnswers boxes(QMessageBox::Yes);
        // Changing the index from code does not send the signal that a user's choice would, so the
        // handler is called directly. It must save the template being left, not the one just
        // selected.
        page.OnSelChangeTemplate();
        QCOMPARE(boxes.Texts(), QStringList{"Guardar los cambios"});
        std::string description;
        QVERIFY(projects::ReadTemplateHeader(CZkBkConfig::GetPluginFolder() + "Musica.fsh", description));
        QCOMPARE(description, std::string("Canciones"));
        QCOMPARE(config.ProjectTypes[1].Description, std::string("Canciones"));

        // The earlier question is cleared so that the next check sees the removal's box alone; it
        // is answered with Yes as well.
        boxes.Clear();
        page.OnRemoveTemplate();
        QCOMPARE(boxes.Texts(), QStringList{"Borrar template [Fotos.fsh]"});
        QVERIFY(!fs::exists(fotos));
        QCOMPARE(combo->count(), 1);
        QCOMPARE(config.ProjectTypes.size(), size_t(1));
        // After the removal, the page must point to the template that is left and not to the
        // deleted file.
        QCOMPARE(QString::fromStdString(page.Current().path), QString::fromStdString(CZkBkConfig::GetPluginFolder() + "Musica.fsh"));
    }

    // The home held since the start is moved away and another folder, or a link to one, put at its
    // name, with a Plugin folder holding files of the templates' names: templates made, saved and
    // removed afterwards change the home held, and nothing of what stands at its path.
    void templatesChangeTheHeldHomeWhateverStandsAtItsPath_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("another folder") << false;
        QTest::newRow("a link to another folder") << true;
    }
    void templatesChangeTheHeldHomeWhateverStandsAtItsPath() {
        QFETCH(bool, link);
        TemplatesHome t;
        // The folder is opened before it is moved. An open folder stays the same folder when it is
        // renamed, so writes made through it follow it to its new name, while a write by path
        // would land in whatever has taken the old one.
        platform::Result<platform::HeldFolder> held = platform::HeldFolder::Open(t.homePath);
        QVERIFY(held);
        t.config.SaveIn(*held);
        t.MakeTemplates({"Fotos", "Musica"});
        // Without a link, the impostor folder is made at the home's own path, free again after the
        // rename. With a link, it is made at "elsewhere" and the home's path becomes a symbolic
        // link to it.
        const std::string moved = t.dir / "moved", put = link ? t.dir / "elsewhere" : t.homePath;
        fs::rename(t.homePath, moved);
        fs::create_directories(put + "/Plugin");
        if (link)
            fs::create_directory_symlink(put, t.homePath);
        // Files of the same names are placed there so that a mistaken write or removal by path
        // would succeed and leave a trace. With the folder empty, it might just fail and go
        // unnoticed.
        for (const char* name : {"Fotos.fsh", "Musica.fsh"})
            fs::copy_file(moved + "/Plugin/" + name, put + "/Plugin/" + name);
        const std::string theirs = testsupport::ReadWholeFile(put + "/Plugin/Fotos.fsh");

        // Now one template is made, one saved and one removed, all after the move: Nueva is
        // created and stays selected, its description is saved on the switch to index 0, and
        // Fotos, which is at that index, is removed.
        t.MakeTemplates({"Nueva"});
        SetText(&t.page, CFileTypesListPropPage::kDescription, "Canciones");
        FindById<QComboBox>(&t.page, CFileTypesListPropPage::kTemplate)->setCurrentIndex(0);
        testsupport::BoxAnswers boxes(QMessageBox::Yes);
        t.page.OnSelChangeTemplate();
        t.page.OnRemoveTemplate();
        QCOMPARE(boxes.Texts(), (QStringList{"Guardar los cambios", "Borrar template [Fotos.fsh]"}));

        // Of Fotos, Musica and Nueva the held home has lost Fotos. The other folder still has its
        // two files, with neither the addition nor the removal, and its Fotos.fsh has the same
        // bytes as before.
        QCOMPARE(NamesIn(moved + "/Plugin"), std::string(" Musica.fsh Nueva.fsh"));
        std::string description;
        QVERIFY(projects::ReadTemplateHeader(moved + "/Plugin/Nueva.fsh", description));
        QCOMPARE(description, std::string("Canciones"));
        QCOMPARE(NamesIn(put + "/Plugin"), std::string(" Fotos.fsh Musica.fsh"));
        QCOMPARE(testsupport::ReadWholeFile(put + "/Plugin/Fotos.fsh"), theirs);
    }

    // A description pasted with its line break is refused where it is typed, on OK and on a
    // switch to another template; the page stays changed, and neither the file nor the list in
    // memory takes the text. The typed text, made right, is then saved by OK.
    void aTemplateDescriptionThatCannotBeSavedStaysChanged() {
        TemplatesHome t;
        CFileTypesListPropPage& page = t.page;
        CZkBkConfig& config = t.config;
        t.MakeTemplates({"Fotos", "Musica"});
        auto* combo = FindById<QComboBox>(&page, CFileTypesListPropPage::kTemplate);
        auto* description = FindById<QLineEdit>(&page, CFileTypesListPropPage::kDescription);
        const std::string musica = CZkBkConfig::GetPluginFolder() + "Musica.fsh";
        // Musica, made last, is the selected template, at index 1. Its header has no description
        // yet, which is why the checks below expect an empty text in the file and in the list.
        description->setText(QStringLiteral("Canciones\nde Ana"));
        testsupport::BoxAnswers boxes(QMessageBox::Yes);
        // Two rounds, because a refusal must not clear the mark that the page has changed: if it
        // did, the second OK would find nothing to save and succeed, and the text would be lost
        // without a word.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!page.CheckValues());
            QVERIFY(!page.OnOK());
        }
        combo->setCurrentIndex(0);
        page.OnSelChangeTemplate();
        // The switch is undone: the combo goes back to Musica and the edit keeps the refused text,
        // so the user can correct it.
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(description->text(), QStringLiteral("Canciones\nde Ana"));
        // Two rounds of CheckValues and OnOK give four boxes, and the switch gives the fifth. Each
        // carries the reason for the refusal, so the question about saving the changes is not
        // asked for a text that cannot be saved.
        QCOMPARE(boxes.Texts().size(), 5);
        for (const QString& text : boxes.Texts())
            QVERIFY2(text == QStringLiteral("La descripción no debe contener saltos de línea"), qPrintable(text));
        std::string stored;
        QVERIFY(projects::ReadTemplateHeader(musica, stored));
        QCOMPARE(stored, std::string());
        QCOMPARE(config.ProjectTypes[1].Description, std::string());

        description->setText(QStringLiteral("Canciones de Ana"));
        QVERIFY(page.CheckValues());
        QVERIFY(page.OnOK());
        QVERIFY(projects::ReadTemplateHeader(musica, stored));
        QCOMPARE(stored, std::string("Canciones de Ana"));
        QCOMPARE(config.ProjectTypes[1].Description, std::string("Canciones de Ana"));
    }

    // On the fake machine's mount table: detected drives come afresh, the user's own entry for a
    // drive that is gone stays, and the default mark moves with the dialog.
    void drivesPageDetectsAndMarksTheDefault() {
        testsupport::TempDir dir;
        // Links are copied as links, so the tree keeps the shape of the recorded machine and no
        // file of the machine running the test is copied in through them.
        fs::copy(testsupport::FixturesDir() + "/drives/workstation", dir / "tree",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The tree has to be in place before the first detection, since the drives are read from
        // whichever system tree is current. It stays so until the end of the test.
        platform::ScopedSystemTree tree(platform::SystemTree(dir / "tree"));
        CZkBkConfig config(dir / "QuentoBackup.ini");
        config.DiskDrives = {{"/media/gone", platform::DriveType::Removable, 1457500, 0, 1, 0},
                             {"/media/stale", platform::DriveType::Removable, 0, 1, 0, 0}};
        config.DefDrvLetter = "/media/gone";
        // The expected list is worked out on a copy before the page exists, because building the
        // page already detects drives and changes the configuration it was given.
        CZkBkConfig detected = config;
        detected.DetectDrives();
        CDiskDrivesPropPage page(&config);
        QTreeWidget* list = page.List();
        QCOMPARE(list->topLevelItemCount(), int(detected.DiskDrives.size()));
        QVERIFY(config.DiskDrives.size() > 1);
        bool goneListed = false, staleListed = false;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            // Only the start of the text is compared, as the row of the default drive has
            // "(predeterminado)" after its path.
            goneListed = goneListed || list->topLevelItem(i)->text(0).startsWith("/media/gone");
            staleListed = staleListed || list->topLevelItem(i)->text(0).startsWith("/media/stale");
        }
        QVERIFY(goneListed && !staleListed);

        // Picks a drive that is not the current default, so that the mark really has to move. The
        // check for more than one drive above guarantees that index 1 exists, and the rows of the
        // list are in the order of DiskDrives.
        const int other = config.DiskDrives[0].Drive == "/media/gone" ? 1 : 0;
        list->setCurrentItem(list->topLevelItem(other));
        // Arranged before OnProperties, which does not return until its dialog is closed. Direct
        // write is switched on together with "Auto", because the dialog refuses that size without
        // it.
        testsupport::WhenDialogShows([](QDialog* dialog) {
            FindById<QCheckBox>(dialog, CDiskDriveEditDialog::kUseAsDefault)->setChecked(true);
            FindById<QCheckBox>(dialog, CDiskDriveEditDialog::kAutoDetect)->setChecked(false);
            FindById<QCheckBox>(dialog, CDiskDriveEditDialog::kDirectWrite)->setChecked(true);
            FindById<QComboBox>(dialog, CDiskDriveEditDialog::kSize)->setEditText("Auto");
            dialog->accept();
        });
        page.OnProperties();
        QCOMPARE(config.DefDrvLetter, config.DiskDrives[static_cast<size_t>(other)].Drive);
        // The field has the opposite sense of the check box: detection unchecked in the dialog is
        // stored as 1. The size "Auto" is stored as 0 and shown as the word again in the list.
        QCOMPARE(config.DiskDrives[static_cast<size_t>(other)].AutoDetectOff, 1);
        QCOMPARE(config.DiskDrives[static_cast<size_t>(other)].Size, int64_t(0));
        QVERIFY(list->topLevelItem(other)->text(0).endsWith("(predeterminado)"));
        QCOMPARE(list->topLevelItem(other)->text(2), QString("Auto"));
    }

    // On this machine's own mount table, with a disk mounted from a loop device: "Detectar" offers
    // removable media only, so an earlier detected entry for the fixed disk goes, while the user's
    // own entry for it stays as the user set it.
    void drivesPageOnARealMountedDisk() {
        testsupport::TempDir dir;
        // Mounting needs rights that the test may not have; in that case the test is skipped with
        // the reason given. The mount is declared after the folder that holds it, so it is undone
        // first.
        testsupport::LoopMount disk(dir, dir / "disk");
        if (!disk.Skip().empty())
            QSKIP(disk.Skip().c_str());
        CZkBkConfig config(dir / "QuentoBackup.ini");
        const std::string mine = disk.MountPoint();
        // Two entries for the same disk, one under its mount point with a size set by the user,
        // the other under its device name with size 0. Detection has to keep the first with its
        // values and drop the second.
        config.DiskDrives = {{mine, platform::DriveType::Removable, 576716800, 1, 1, 0},
                             {disk.Device(), platform::DriveType::Removable, 0, 1, 0, 0}};
        CDiskDrivesPropPage page(&config);
        page.OnDetect();
        int mineListed = 0;
        for (const CDiskDrive& drive : config.DiskDrives) {
            QVERIFY2(drive.Drive != disk.Device(), "a fixed disk was offered as removable");
            if (drive.Drive == mine) {
                // The entries are counted and not just found, so that a detection which added the
                // disk a second time under its mount point would fail the test as well.
                ++mineListed;
                QCOMPARE(drive.Size, int64_t(576716800));
                QCOMPARE(drive.AutoDetectOff, 1);
            }
        }
        QCOMPARE(mineListed, 1);
        QCOMPARE(page.List()->topLevelItemCount(), int(config.DiskDrives.size()));
    }

    // The order is more than looks: the tests above reach the pages by number, with 0 for the main
    // page, 1 for the start-up page and 2 for the notifications. A tab moved or inserted before
    // them has to be followed there.
    void tabsInTheirOrder() {
        testsupport::TempDir dir;
        CZkBkConfig config(dir / "QuentoBackup.ini");
        CConfigDialog sheet("Configurar Corvane", &config, QIcon(), nullptr, 0, PlacesIn(dir, "/usr/bin/true"));
        QStringList labels;
        for (int i = 0; i < sheet.Tabs()->count(); ++i)
            labels << sheet.Tabs()->tabText(i);
        QCOMPARE(labels, (QStringList{"Parametros Principales", "Inicio", "Notificar", "Plantillas", "Unidades de Disco",
                                      "Grabador de CD/DVD Incorporado"}));
    }
};

// The class is declared in this source and not in a header, so the code that moc generates for its
// slots has to be included after it; without that the program would not link.
QB_QTEST_MAIN(TestSettingsPages)
#include "TestSettingsPages.moc"
