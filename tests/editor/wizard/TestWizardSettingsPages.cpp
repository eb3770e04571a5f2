// The wizard's settings pages (target, backup type, file options, schedule, password, actions,
// final) on a wizard of the test's own: what each page's Next and Back write into the project,
// read back from the project.cfg and Pwd.dat that the project saves in a temporary folder; the
// refusals that keep a page; the schedule routes and items; and the final page's flags.

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <memory>

#include "common/ScrambleKey.h"
#include "editor/pages/CPropBkActions.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPropActions.h"
#include "editor/wizard/CBkWizPropBackupType.h"
#include "editor/wizard/CBkWizPropFileAttr.h"
#include "editor/wizard/CBkWizPropFinal.h"
#include "editor/wizard/CBkWizPropSchedule.h"
#include "editor/wizard/CBkWizPropScheduleInc.h"
#include "editor/wizard/CBkWizPropScheduleSel.h"
#include "editor/wizard/CBkWizPropSetPwd.h"
#include "editor/wizard/CBkWizPropTarget.h"
#include "gui/filetypes/CPropBkFileOptions.h"
#include "gui/widgets/CTitleStatic.h"
#include "platform/core/DirectoryReader.h"
#include "projects/stored/TypedValues.h"
#include "tests/editor/wizard/WizardFixture.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"

using W = CBkProjectWizard;
using windowtest::FindById;

namespace {

// The project as the next start of the program reads it: saved into its folder and loaded anew.
std::unique_ptr<CBkProject> SavedAndLoaded(wizardtest::WizardFixture& f) {
    if (!f.Project().Save())
        return nullptr;
    auto loaded = std::make_unique<CBkProject>(f.Project().GetFolderPath());
    return loaded->Load() ? std::move(loaded) : nullptr;
}

// Presses Next (true) or Back on the active page; the page shown then.
int Press(wizardtest::WizardFixture& f, bool next) {
    return next ? f.Next() : f.Back();
}

template <class Control>
Control* On(W& wizard, int page, int id) {
    return FindById<Control>(wizard.GetPage(page), id);
}

// The wizard opened and showing `page`.
W& OpenAt(wizardtest::WizardFixture& f, int page) {
    W& wizard = f.Open();
    wizard.SetActivePage(page);
    return wizard;
}

// The rows of a test that runs once with Next and once with Back.
void NextAndBackRows() {
    QTest::addColumn<bool>("next");
    QTest::newRow("Next") << true;
    QTest::newRow("Back") << false;
}

QString Caption(const testsupport::BoxAnswers& boxes) {
    return boxes.SeenBoxes().empty() ? QString() : boxes.SeenBoxes().front().caption;
}

}  // namespace

class TestWizardSettingsPages : public QObject {
    Q_OBJECT

private slots:
    // --- Target page -------------------------------------------------------------------------

    // Showing the target page detects the drives; it does so into the wizard's own copy of the
    // configuration, so the live one (which runs copy under its lock) is never written meanwhile.
    void targetDetectsDrivesIntoTheWizardsCopy() {
        wizardtest::WizardFixture f;
        // A detected drive that is not there now: detection drops it from the list it works on.
        f.config.DiskDrives = {{"/media/nobody/GONE", platform::DriveType::Removable, 1457500, 1, 0, 0}};
        const std::vector<CDiskDrive> live = f.config.DiskDrives;
        W& wizard = OpenAt(f, W::kPageTarget);
        auto* drives = On<QComboBox>(wizard, W::kPageTarget, CPropBkTarget::kDrive);
        QVERIFY(drives);
        QCOMPARE(drives->findData(QStringLiteral("/media/nobody/GONE")), -1);
        f.ChooseTarget(projects::TargetType::BackupFolder);
        QCOMPARE(f.Next(), int(W::kPageBackupType));
        QCOMPARE(f.Back(), int(W::kPageTarget));
        QVERIFY(f.config.DiskDrives == live);
    }

    // A new project starts on the program's backup folder, not on a removable drive the
    // detection happened to list first (a 1.44 MB floppy drive).
    void targetStartsOnTheBackupFolder() {
        wizardtest::WizardFixture f;
        f.config.DiskDrives = {{"/dev/fd0", platform::DriveType::Removable, 1457664, 1, 0, 0}};
        W& wizard = OpenAt(f, W::kPageTarget);
        auto* kind = On<QComboBox>(wizard, W::kPageTarget, CPropBkTarget::kTargetKind);
        QCOMPARE(kind->currentData().toInt(), int(projects::TargetType::BackupFolder));
        QCOMPARE(f.Next(), int(W::kPageBackupType));
        QCOMPARE(f.Project().Target.iTargetType, projects::TargetType::BackupFolder);
    }

    // Next and Back both write the target record and "Opciones Default" into the project.
    void targetNextAndBackWriteTheTarget_data() {
        NextAndBackRows();
    }
    void targetNextAndBackWriteTheTarget() {
        QFETCH(bool, next);
        wizardtest::WizardFixture f;
        W& wizard = OpenAt(f, W::kPageTarget);
        auto* kind = On<QComboBox>(wizard, W::kPageTarget, CPropBkTarget::kTargetKind);
        kind->setCurrentIndex(kind->findData(int(projects::TargetType::OtherFolder)));
        On<QLineEdit>(wizard, W::kPageTarget, CPropBkTarget::kFolder)->setText(QString::fromStdString(f.dir / "Copias"));
        On<QCheckBox>(wizard, W::kPageTarget, CPropBkTarget::kLocalCopy)->setChecked(true);
        On<QCheckBox>(wizard, W::kPageTarget, CPropBkTarget::kDefaultOptions)->setChecked(true);
        QCOMPARE(Press(f, next), next ? int(W::kPageBackupType) : int(W::kPageAddFolder));
        const std::unique_ptr<CBkProject> saved = SavedAndLoaded(f);
        QVERIFY(saved);
        QCOMPARE(saved->Target.iTargetType, projects::TargetType::OtherFolder);
        QCOMPARE(saved->Target.sFolder, f.dir / "Copias/");
        QVERIFY(saved->Target.bSaveLocalCopy);
        QVERIFY(saved->bDrvDefaultProp);
        // Shown again, the page shows what the project holds.
        wizard.SetActivePage(W::kPageTarget);
        QCOMPARE(On<QLineEdit>(wizard, W::kPageTarget, CPropBkTarget::kFolder)->text(),
                 QString::fromStdString(f.dir / "Copias/"));
    }

    // A target the embedded page refuses keeps the wizard on the page, on Next and on Back, with
    // the project's target as it was; mended, the wizard moves on.
    void targetRefusalKeepsThePage_data() {
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("directWrite");
        QTest::addColumn<QString>("message");
        QTest::newRow("Next, words") << true << "nada" << true << "Wrong disk size!";
        QTest::newRow("Back, zero") << false << "0" << true << "Wrong disk size!";
        QTest::newRow("Next, auto without direct write")
            << true << "Auto" << false << "Auto disk size ENABLED only for directwrite disks!";
        QTest::newRow("Back, auto without direct write")
            << false << "Auto" << false << "Auto disk size ENABLED only for directwrite disks!";
    }
    void targetRefusalKeepsThePage() {
        QFETCH(bool, next);
        QFETCH(QString, size);
        QFETCH(bool, directWrite);
        QFETCH(QString, message);
        wizardtest::WizardFixture f;
        f.config.DiskDrives = {{"/media/ana/USB", platform::DriveType::Removable, 16000000000, 1, 1, 0}};
        W& wizard = OpenAt(f, W::kPageTarget);
        const CBkProjectTarget before = f.Project().Target;
        f.ChooseTarget(projects::TargetType::RemovableDrive, QStringLiteral("/media/ana/USB"));
        On<QCheckBox>(wizard, W::kPageTarget, CPropBkTarget::kDirectWrite)->setChecked(directWrite);
        auto* sizes = On<QComboBox>(wizard, W::kPageTarget, CPropBkTarget::kSize);
        sizes->setEditText(size);
        {
            testsupport::BoxAnswers boxes;
            QCOMPARE(Press(f, next), int(W::kPageTarget));
            QCOMPARE(boxes.Texts(), QStringList{message});
        }
        QVERIFY(f.Project().Target == before);
        sizes->setEditText(QStringLiteral("1 457 500"));
        testsupport::BoxAnswers boxes;
        QCOMPARE(Press(f, next), next ? int(W::kPageBackupType) : int(W::kPageAddFolder));
        QVERIFY(boxes.SeenBoxes().empty());
        QCOMPARE(f.Project().Target.drive.Size, int64_t(1457500));
        QCOMPARE(f.Project().Target.drive.Drive, std::string("/media/ana/USB"));
    }

    // Next wants a target the first backup can write to: a removable drive without a drive
    // chosen, or a folder of the user's own left empty, keeps the page with a message and the
    // project's target as it was. Back goes back all the same and keeps what was chosen; once the
    // drive or folder is there, Next moves on with it.
    void targetNextWantsADriveOrAFolder_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("removable drive") << int(projects::TargetType::RemovableDrive) << "/media/ana/USB"
                                         << "Seleccionar una Unidad de Destino.";
        QTest::newRow("folder of one's own") << int(projects::TargetType::OtherFolder) << "@TMP@/Copias"
                                             << "Seleccionar una Carpeta de Destino.";
    }
    void targetNextWantsADriveOrAFolder() {
        QFETCH(int, kind);
        QFETCH(QString, where);
        QFETCH(QString, message);
        const auto type = static_cast<projects::TargetType>(kind);
        wizardtest::WizardFixture f;
        where.replace(QStringLiteral("@TMP@"), QString::fromStdString(f.dir.Path()));
        f.config.DiskDrives = {{"/media/ana/USB", platform::DriveType::Removable, 16000000000, 1, 1, 0}};
        f.Project().Target.iTargetType = projects::TargetType::BackupFolder;
        const CBkProjectTarget before = f.Project().Target;
        W& wizard = OpenAt(f, W::kPageTarget);
        f.ChooseTarget(type);
        auto* localCopy = On<QCheckBox>(wizard, W::kPageTarget, CPropBkTarget::kLocalCopy);
        localCopy->setChecked(true);
        {
            testsupport::BoxAnswers boxes;
            QCOMPARE(f.Next(), int(W::kPageTarget));
            QCOMPARE(boxes.Texts(), QStringList{message});
            QCOMPARE(Caption(boxes), CBkWizPage::AppTitle());
        }
        QVERIFY(f.Project().Target == before);
        {
            testsupport::BoxAnswers boxes;
            QCOMPARE(f.Back(), int(W::kPageAddFolder));
            QVERIFY(boxes.SeenBoxes().empty());
        }
        QCOMPARE(f.Project().Target.iTargetType, type);
        QVERIFY(f.Project().Target.bSaveLocalCopy);
        QCOMPARE(f.Next(), int(W::kPageTarget));
        QCOMPARE(On<QComboBox>(wizard, W::kPageTarget, CPropBkTarget::kTargetKind)->currentData().toInt(), kind);
        QVERIFY(localCopy->isChecked());

        f.ChooseTarget(type, where);
        testsupport::BoxAnswers boxes;
        QCOMPARE(f.Next(), int(W::kPageBackupType));
        QVERIFY(boxes.SeenBoxes().empty());
        QCOMPARE(f.Project().Target.iTargetType, type);
        QVERIFY(f.Project().Target.bSaveLocalCopy);
        if (type == projects::TargetType::RemovableDrive)
            QCOMPARE(f.Project().Target.drive.Drive, where.toStdString());
        else
            QCOMPARE(f.Project().Target.sFolder, where.toStdString() + "/");
    }

    // --- Backup-type page --------------------------------------------------------------------

    void backupTypeNextAndBackWritePrjType_data() {
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("radio");
        QTest::addColumn<int>("stored");
        QTest::newRow("Next, incremental") << true << int(CBkWizPropBackupType::kIncremental) << 0;
        QTest::newRow("Next, differential") << true << int(CBkWizPropBackupType::kDifferential) << 1;
        QTest::newRow("Back, differential") << false << int(CBkWizPropBackupType::kDifferential) << 1;
        QTest::newRow("Back, incremental") << false << int(CBkWizPropBackupType::kIncremental) << 0;
    }
    void backupTypeNextAndBackWritePrjType() {
        QFETCH(bool, next);
        QFETCH(int, radio);
        QFETCH(int, stored);
        wizardtest::WizardFixture f;
        // The other type at first, so that every row changes it.
        f.Project().PrjType = stored == 1 ? projects::BackupType::Incremental : projects::BackupType::Differential;
        W& wizard = OpenAt(f, W::kPageBackupType);
        QVERIFY(On<QRadioButton>(wizard, W::kPageBackupType, stored == 1 ? CBkWizPropBackupType::kIncremental
                                                                          : CBkWizPropBackupType::kDifferential)
                    ->isChecked());
        On<QRadioButton>(wizard, W::kPageBackupType, radio)->setChecked(true);
        QCOMPARE(Press(f, next), next ? int(W::kPageFileAttr) : int(W::kPageTarget));
        const std::unique_ptr<CBkProject> saved = SavedAndLoaded(f);
        QVERIFY(saved);
        QCOMPARE(int(saved->PrjType), stored);
    }

    // --- File-options page -------------------------------------------------------------------

    // The open-files bit of the word is bEnableLocked as well; the compression list offers no
    // "Default".
    void fileOptionsWriteTheWordAndLocked_data() {
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("openFiles");
        QTest::addColumn<int>("compression");  // entry text
        QTest::addColumn<uint>("word");
        QTest::newRow("Next, open files cleared") << true << false << 3 << 0x0402u;
        QTest::newRow("Back, open files cleared") << false << false << 0 << 0x0102u;
        QTest::newRow("Next, open files ticked") << true << true << 1 << 0x0322u;
    }
    void fileOptionsWriteTheWordAndLocked() {
        QFETCH(bool, next);
        QFETCH(bool, openFiles);
        QFETCH(int, compression);
        QFETCH(uint, word);
        wizardtest::WizardFixture f;
        f.Project().uDetectChanges = 0x0222;  // by date, open files, normal
        f.Project().bEnableLocked = true;
        W& wizard = OpenAt(f, W::kPageFileAttr);
        auto* open = On<QCheckBox>(wizard, W::kPageFileAttr, CPropBkFileOptions::kOpenFiles);
        QVERIFY(open->isChecked());
        auto* list = On<QComboBox>(wizard, W::kPageFileAttr, CPropBkFileOptions::kCompression);
        QCOMPARE(list->findText(QStringLiteral("Default")), -1);
        QCOMPARE(list->count(), 4);
        open->setChecked(openFiles);
        list->setCurrentIndex(compression);
        QCOMPARE(Press(f, next), next ? int(W::kPageScheduleSel) : int(W::kPageBackupType));
        const std::unique_ptr<CBkProject> saved = SavedAndLoaded(f);
        QVERIFY(saved);
        QCOMPARE(saved->uDetectChanges, uint32_t(word));
        QCOMPARE(saved->bEnableLocked, openFiles);
    }

    // --- Schedule pages ----------------------------------------------------------------------

    // Where Next from the choice and full-backup pages and Back from the password page go, and the
    // items Finish adds.
    void scheduleRoutes_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("fullOnly");
        QTest::addColumn<QList<int>>("forward");  // from the choice page to the password page
        QTest::addColumn<int>("backFromPassword");
        QTest::addColumn<int>("items");
        QTest::newRow("both backups") << true << false
                                      << QList<int>{W::kPageSchedule, W::kPageScheduleInc, W::kPageSetPwd}
                                      << int(W::kPageScheduleInc) << 2;
        QTest::newRow("full only") << true << true << QList<int>{W::kPageSchedule, W::kPageSetPwd}
                                   << int(W::kPageSchedule) << 1;
        QTest::newRow("disabled") << false << false << QList<int>{W::kPageSetPwd} << int(W::kPageScheduleSel) << 0;
        QTest::newRow("disabled, full only chosen") << false << true << QList<int>{W::kPageSetPwd}
                                                    << int(W::kPageScheduleSel) << 0;
    }
    void scheduleRoutes() {
        QFETCH(bool, enabled);
        QFETCH(bool, fullOnly);
        QFETCH(QList<int>, forward);
        QFETCH(int, backFromPassword);
        QFETCH(int, items);
        wizardtest::WizardFixture f;
        f.Project().bScheduleEnable = false;
        W& wizard = OpenAt(f, W::kPageScheduleSel);
        auto* enable = On<QCheckBox>(wizard, W::kPageScheduleSel, CBkWizPropScheduleSel::kScheduleEnable);
        auto* onlyFull = On<QRadioButton>(wizard, W::kPageScheduleSel, CBkWizPropScheduleSel::kFullOnly);
        QVERIFY(enable->isChecked());
        onlyFull->setChecked(fullOnly);
        enable->click();
        if (enable->isChecked() != enabled)
            enable->click();
        QCOMPARE(onlyFull->isEnabled(), enabled);
        for (int page : forward)
            QCOMPARE(f.Next(), page);
        QCOMPARE(f.Back(), backFromPassword);
        wizard.SetActivePage(W::kPageFinal);
        wizard.PressFinish();
        QCOMPARE(wizard.result(), W::ID_WIZFINISH);
        QCOMPARE(int(f.Project().GetSchedule().size()), items);
        QCOMPARE(f.Project().bScheduleEnable, items > 0);
    }

    // The type chosen names the backups on the choice page and the incremental page's title.
    void scheduleTextsFollowTheBackupType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("title");
        QTest::newRow("incremental") << 0 << "Incremental y Backup Complet" << "Programa Tarea - Incremental backup time";
        QTest::newRow("differential") << 1 << "Diferencial  y Backup Complet"
                                      << "Programa Tarea - Diferencial  backup time";
    }
    void scheduleTextsFollowTheBackupType() {
        QFETCH(int, type);
        QFETCH(QString, radio);
        QFETCH(QString, title);
        wizardtest::WizardFixture f;
        W& wizard = OpenAt(f, W::kPageBackupType);
        On<QRadioButton>(wizard, W::kPageBackupType,
                         type == 1 ? CBkWizPropBackupType::kDifferential : CBkWizPropBackupType::kIncremental)
            ->setChecked(true);
        QVERIFY(f.NextTo(W::kPageScheduleSel));
        QCOMPARE(On<QRadioButton>(wizard, W::kPageScheduleSel, CBkWizPropScheduleSel::kBothBackups)->text(), radio);
        QCOMPARE(f.Next(), int(W::kPageSchedule));
        QCOMPARE(wizard.GetPage(W::kPageSchedule)->TitleLabel()->text(),
                 QStringLiteral("Tarea Programada - Tiempo de Backup Completo"));
        QCOMPARE(f.Next(), int(W::kPageScheduleInc));
        QCOMPARE(wizard.GetPage(W::kPageScheduleInc)->TitleLabel()->text(), title);
    }

    // FillScheduleItem against a table: a fresh wizard gives a weekly full backup on Saturday and
    // weekly incremental backups on the other six days, both at the time the wizard opened; the
    // other kinds take their own controls.
    void fillScheduleItem_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("kind");      // -1: as the page starts
        QTest::addColumn<int>("dayIndex");  // day list entry
        QTest::addColumn<int>("monthIndex");
        QTest::addColumn<int>("itemKind");
        QTest::addColumn<int>("itemDay");   // -1: the chosen date's day
        QTest::addColumn<int>("itemMonth"); // 0: the wizard's month; -1: the chosen date's
        QTest::addColumn<int>("backupType");
        QTest::newRow("full, as it starts") << int(W::kPageSchedule) << -1 << 0 << 0 << 0 << 0x20 << 0 << 1;
        QTest::newRow("incremental, as it starts") << int(W::kPageScheduleInc) << -1 << 0 << 0 << 0 << 0x5F << 0 << 0;
        QTest::newRow("full, monthly, last day") << int(W::kPageSchedule) << 1 << 0 << 5 << 1 << 0 << 0 << 1;
        QTest::newRow("incremental, monthly, 15") << int(W::kPageScheduleInc) << 1 << 15 << 5 << 1 << 15 << 0 << 0;
        QTest::newRow("full, yearly, 24 December") << int(W::kPageSchedule) << 2 << 24 << 11 << 2 << 24 << 12 << 1;
        QTest::newRow("incremental, yearly, May") << int(W::kPageScheduleInc) << 2 << 1 << 4 << 2 << 1 << 5 << 0;
        QTest::newRow("full, chosen day") << int(W::kPageSchedule) << 3 << 0 << 0 << 3 << -1 << -1 << 1;
    }
    void fillScheduleItem() {
        QFETCH(int, page);
        QFETCH(int, kind);
        QFETCH(int, dayIndex);
        QFETCH(int, monthIndex);
        QFETCH(int, itemKind);
        QFETCH(int, itemDay);
        QFETCH(int, itemMonth);
        QFETCH(int, backupType);
        wizardtest::WizardFixture f;
        const platform::Time before = platform::Time::Now();
        W& wizard = f.Open();
        const platform::Time after = platform::Time::Now();
        wizard.SetActivePage(page);
        const QDate chosen(2027, 3, 14);
        if (kind >= 0) {
            On<QComboBox>(wizard, page, CBkWizScheduleTimePage::kKind)->setCurrentIndex(kind);
            On<QComboBox>(wizard, page, CBkWizScheduleTimePage::kDay)->setCurrentIndex(dayIndex);
            On<QComboBox>(wizard, page, CBkWizScheduleTimePage::kMonth)->setCurrentIndex(monthIndex);
            On<QDateEdit>(wizard, page, CBkWizScheduleTimePage::kDate)->setDate(chosen);
        }
        QCOMPARE(f.Next(), page + 1);
        CBkScheduleItem item;
        static_cast<CBkWizScheduleTimePage*>(wizard.GetPage(page))->FillScheduleItem(item);
        // The time proposed when the wizard opened: a whole hour ahead of it, never the minute it
        // opened in (a wizard finished within that minute would start a scheduled run at once).
        QVERIFY(item.Time == editor::ProposedScheduleTime(before) || item.Time == editor::ProposedScheduleTime(after));
        const auto minuteOf = [](platform::Time t) { return t.Seconds() - t.Breakdown().second; };
        QVERIFY(minuteOf(item.Time) != minuteOf(before) && minuteOf(item.Time) != minuteOf(after));
        const platform::LocalFields now = item.Time.Breakdown();
        QCOMPARE(int(item.Kind), itemKind);
        QCOMPARE(item.Day, itemDay == -1 ? chosen.day() : itemDay);
        QCOMPARE(item.Month, itemMonth == 0 ? now.month : itemMonth == -1 ? chosen.month() : itemMonth);
        QCOMPARE(item.Year, kind == 3 ? chosen.year() : now.year);
        QCOMPARE(int(item.BackupType), backupType);
        QCOMPARE(item.WaitKind, projects::ScheduleWait::None);
        QCOMPARE(item.GetWaitProject(), std::string());
        QCOMPARE(item.RunAfterKind, projects::ScheduleRunAfter::None);
        QCOMPARE(item.GetRunAfterCommand(), std::string());
        QVERIFY(item.Enabled);
    }

    // The time the schedule pages propose has not begun: the first whole hour at least half an
    // hour ahead, on the same date (which stands for "today"; past midnight, the hour of tomorrow).
    void proposedTimeHasNotBegun_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QTime>("proposed");
        QTest::newRow("on the hour") << QTime(12, 0, 0) << QTime(13, 0);
        QTest::newRow("a second into the hour") << QTime(12, 0, 1) << QTime(13, 0);
        QTest::newRow("half an hour to go") << QTime(12, 30, 0) << QTime(13, 0);
        QTest::newRow("a second less") << QTime(12, 30, 1) << QTime(14, 0);
        QTest::newRow("a minute to the hour") << QTime(12, 59, 10) << QTime(14, 0);
        QTest::newRow("late evening") << QTime(23, 40, 0) << QTime(1, 0);
        QTest::newRow("the last minute of the day") << QTime(23, 59, 59) << QTime(1, 0);
    }
    void proposedTimeHasNotBegun() {
        QFETCH(QTime, now);
        QFETCH(QTime, proposed);
        const platform::Time at = platform::Time::FromLocal(2026, 12, 16, now.hour(), now.minute(), now.second());
        const platform::LocalFields fields = editor::ProposedScheduleTime(at).Breakdown();
        QCOMPARE(QTime(fields.hour, fields.minute, fields.second), proposed);
        QCOMPARE(QDate(fields.year, fields.month, fields.day), QDate(2026, 12, 16));
    }

    // The controls each kind shows, and the day row's label ("Diario" for a yearly run).
    void timePageShowsTheKindsControls_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QList<int>>("shown");
        const QList<int> weekdays = {1111, 1112, 1113, 1114, 1115, 1116, 1117};
        QTest::newRow("weekly") << 0 << "Semanal" << weekdays;
        QTest::newRow("monthly") << 1 << "Mensual" << QList<int>{1119, 1118};
        QTest::newRow("yearly") << 2 << "Diario" << QList<int>{1119, 1118, 1142, 1143};
        QTest::newRow("chosen day") << 3 << "Elegir Día" << QList<int>{1119, 1110};
    }
    void timePageShowsTheKindsControls() {
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QList<int>, shown);
        wizardtest::WizardFixture f;
        W& wizard = OpenAt(f, W::kPageScheduleInc);
        CBkWizPage* page = wizard.GetPage(W::kPageScheduleInc);
        On<QComboBox>(wizard, W::kPageScheduleInc, CBkWizScheduleTimePage::kKind)->setCurrentIndex(kind);
        QCOMPARE(On<QLabel>(wizard, W::kPageScheduleInc, CBkWizScheduleTimePage::kKindLabel)->text(), label);
        for (int id : {1119, 1118, 1142, 1143, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117}) {
            QWidget* control = FindById<QWidget>(page, id);
            QVERIFY2(control, qPrintable(QString::number(id)));
            QCOMPARE(control->isVisible() && control->isEnabled(), shown.contains(id));
        }
        auto* months = On<QComboBox>(wizard, W::kPageScheduleInc, CBkWizScheduleTimePage::kMonth);
        QCOMPARE(months->itemText(4), QStringLiteral("May"));
        QCOMPARE(On<QComboBox>(wizard, W::kPageScheduleInc, CBkWizScheduleTimePage::kDay)->itemText(0),
                 QStringLiteral("Último día"));
    }

    // A weekly run without a weekday would never run: Next says so and stays; Back goes.
    void weeklyWithoutWeekdayStays() {
        wizardtest::WizardFixture f;
        W& wizard = OpenAt(f, W::kPageSchedule);
        On<QCheckBox>(wizard, W::kPageSchedule, CBkWizScheduleTimePage::kMonday + 5)->setChecked(false);
        {
            testsupport::BoxAnswers boxes;
            QCOMPARE(f.Next(), int(W::kPageSchedule));
            QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Elija al menos un día de la semana!")});
        }
        QCOMPARE(f.Back(), int(W::kPageScheduleSel));
        QCOMPARE(f.Next(), int(W::kPageSchedule));
        On<QCheckBox>(wizard, W::kPageSchedule, CBkWizScheduleTimePage::kMonday + 6)->setChecked(true);
        QCOMPARE(f.Next(), int(W::kPageScheduleInc));
        CBkScheduleItem item;
        wizardtest::PageOf<CBkWizPropSchedule>(wizard)->FillScheduleItem(item);
        QCOMPARE(item.Day, 0x40);
    }

    // A yearly day its month lacks, or a one-time run in the past, would never run: Next says so
    // and stays; a day that comes goes on.
    void aRunThatNeverComesStays_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("dayIndex");
        QTest::addColumn<int>("monthIndex");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("refusal");  // empty: Next goes on
        QTest::newRow("30 February") << 2 << 30 << 1 << QDate() << "30 de febrero no existe";
        QTest::newRow("31 April") << 2 << 31 << 3 << QDate() << "31 de abril no existe";
        QTest::newRow("29 February") << 2 << 29 << 1 << QDate() << "";
        QTest::newRow("a day gone by") << 3 << 0 << 0 << QDate(2020, 1, 1) << "ya ha pasado";
        QTest::newRow("a day to come") << 3 << 0 << 0 << QDate::currentDate().addYears(1) << "";
        QTest::newRow("the day proposed") << 3 << 0 << 0 << QDate() << "";
    }
    void aRunThatNeverComesStays() {
        QFETCH(int, kind);
        QFETCH(int, dayIndex);
        QFETCH(int, monthIndex);
        QFETCH(QDate, date);
        QFETCH(QString, refusal);
        wizardtest::WizardFixture f;
        W& wizard = OpenAt(f, W::kPageSchedule);
        On<QComboBox>(wizard, W::kPageSchedule, CBkWizScheduleTimePage::kKind)->setCurrentIndex(kind);
        On<QComboBox>(wizard, W::kPageSchedule, CBkWizScheduleTimePage::kDay)->setCurrentIndex(dayIndex);
        On<QComboBox>(wizard, W::kPageSchedule, CBkWizScheduleTimePage::kMonth)->setCurrentIndex(monthIndex);
        if (date.isValid())
            On<QDateEdit>(wizard, W::kPageSchedule, CBkWizScheduleTimePage::kDate)->setDate(date);
        testsupport::BoxAnswers boxes;
        QCOMPARE(f.Next(), int(refusal.isEmpty() ? W::kPageScheduleInc : W::kPageSchedule));
        QCOMPARE(boxes.Texts().size(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty())
            QVERIFY2(boxes.Texts().front().contains(refusal), qPrintable(boxes.Texts().front()));
    }

    // --- Password page -----------------------------------------------------------------------

    void passwordMessages_data() {
        QTest::addColumn<bool>("protect");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("strong");
        QTest::addColumn<QString>("message");  // empty: accepted
        const QString mismatch = QStringLiteral("Please enter the same text on \"Password\" and \"Confirmation\"!");
        QTest::newRow("both empty") << true << "" << "" << false << "Please enter password!";
        QTest::newRow("different") << true << "clave-1" << "clave-2" << true << mismatch;
        QTest::newRow("password empty, confirmation not") << true << "" << "clave" << false << mismatch;
        QTest::newRow("same, strong") << true << "Ñandú 7;=x" << "Ñandú 7;=x" << true << "";
        QTest::newRow("same, not strong") << true << "clave" << "clave" << false << "";
        QTest::newRow("not protected, texts ignored") << false << "a" << "b" << true << "";
        // A line copied with its line break: the password the person knows would open nothing.
        const QString control = QString::fromStdString(projects::CheckTypedPassword("\n").GetError().Text());
        QTest::newRow("pasted with its line break") << true << "clave\n" << "clave\n" << false << control;
        QTest::newRow("with a carriage return") << true << "clave\r" << "clave\r" << true << control;
        QTest::newRow("with an escape") << true << "cla\x1bve" << "cla\x1bve" << false << control;
    }
    void passwordMessages() {
        QFETCH(bool, protect);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(bool, strong);
        QFETCH(QString, message);
        wizardtest::WizardFixture f;
        W& wizard = OpenAt(f, W::kPageSetPwd);
        auto* check = On<QCheckBox>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kProtect);
        auto* first = On<QLineEdit>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kPassword);
        QVERIFY(!check->isChecked());
        QVERIFY(!first->isEnabled());
        QCOMPARE(first->echoMode(), QLineEdit::Password);
        // Where the encryption is chosen, what each one leaves readable.
        auto* note = wizardtest::PageOf<CBkWizPropSetPwd>(wizard)->findChild<QLabel*>(QStringLiteral("encryptionNote"));
        QVERIFY(note);
        for (const char* word : {"ZipCrypto", "CRC-32", "AES 256", "fechas"})
            QVERIFY2(note->text().contains(QLatin1String(word)), word);
        if (protect)
            check->click();
        QCOMPARE(first->isEnabled(), protect);
        // Pasted, as a person brings a password from a file or a password manager.
        for (QLineEdit* edit : {first, On<QLineEdit>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kConfirm)}) {
            QGuiApplication::clipboard()->setText(edit == first ? password : confirm);
            edit->clear();
            edit->paste();
        }
        QCOMPARE(first->text(), password);
        On<QCheckBox>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kStrong)->setChecked(strong);
        testsupport::BoxAnswers boxes;
        const int shown = f.Next();
        if (!message.isEmpty()) {
            QCOMPARE(shown, int(W::kPageSetPwd));
            QCOMPARE(boxes.Texts(), QStringList{message});
            QCOMPARE(Caption(boxes), QStringLiteral("QuentoBackup"));
            QCOMPARE(boxes.SeenBoxes().front().icon, QMessageBox::Warning);
            QVERIFY(!f.Project().HasPassword());
            QVERIFY(!f.Project().bStrongEncryption);
            return;
        }
        QCOMPARE(shown, int(W::kPageActions));
        QVERIFY(boxes.SeenBoxes().empty());
        const std::unique_ptr<CBkProject> saved = SavedAndLoaded(f);
        QVERIFY(saved);
        const std::string expected = protect ? password.toStdString() : std::string();
        const platform::Result<platform::zip::ZipPassword> read = saved->ReadPassword();
        QVERIFY(read.Ok());
        QCOMPARE(std::string(read->View()), expected);
        QCOMPARE(saved->bStrongEncryption, protect && strong);
        // The password is kept only scrambled: no file of the project's folder holds it in clear.
        if (!expected.empty()) {
            platform::DirectoryReader reader;
            QVERIFY(reader.Open(f.Project().GetFolderPath()));
            platform::DirectoryItem entry;
            int files = 0;
            while (reader.Next(entry)) {
                ++files;
                const std::string text = f.dir.ReadFile("home/Projects/Nuevo/" + entry.name);
                QVERIFY(!text.empty());
                QVERIFY2(text.find(expected) == std::string::npos, entry.name.c_str());
            }
            QCOMPARE(files, 2);  // project.cfg and Pwd.dat
        }
        // Shown again, the page shows the protection as it was taken.
        wizard.SetActivePage(W::kPageSetPwd);
        QCOMPARE(check->isChecked(), protect);
        QCOMPARE(first->text(), QString::fromStdString(expected));
    }

    // Clearing the protection on a project that has a password removes it and strong encryption.
    void clearingTheProtectionRemovesThePassword() {
        wizardtest::WizardFixture f;
        QVERIFY(f.Project().SetPassword("antigua"));
        f.Project().bStrongEncryption = true;
        W& wizard = OpenAt(f, W::kPageSetPwd);
        auto* check = On<QCheckBox>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kProtect);
        QVERIFY(check->isChecked());
        QVERIFY(On<QCheckBox>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kStrong)->isChecked());
        QCOMPARE(On<QLineEdit>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kConfirm)->text(), QStringLiteral("antigua"));
        check->click();
        QCOMPARE(f.Next(), int(W::kPageActions));
        const std::unique_ptr<CBkProject> saved = SavedAndLoaded(f);
        QVERIFY(saved);
        QVERIFY(!saved->HasPassword());
        QVERIFY(!saved->bStrongEncryption);
    }

    // Without the program's scramble key a password cannot be kept: the page says so and stays,
    // rather than going on with a project that has none.
    void passwordThatCannotBeKeptStays() {
        wizardtest::WizardFixture f;
        W& wizard = OpenAt(f, W::kPageSetPwd);
        On<QCheckBox>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kProtect)->click();
        On<QLineEdit>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kPassword)->setText("clave");
        On<QLineEdit>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kConfirm)->setText("clave");
        ScrambleKey::SetCurrent({});
        testsupport::BoxAnswers boxes;
        QCOMPARE(f.Next(), int(W::kPageSetPwd));
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(!f.Project().HasPassword());
    }

    // Back skips the time pages the schedule choice left out and writes nothing.
    void passwordBackWritesNothing() {
        wizardtest::WizardFixture f;
        W& wizard = OpenAt(f, W::kPageSetPwd);
        On<QCheckBox>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kProtect)->click();
        On<QLineEdit>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kPassword)->setText("clave");
        On<QLineEdit>(wizard, W::kPageSetPwd, CBkWizPropSetPwd::kConfirm)->setText("clave");
        QCOMPARE(f.Back(), int(W::kPageScheduleInc));
        QVERIFY(!f.Project().HasPassword());
    }

    // --- Actions page ------------------------------------------------------------------------

    void actionsNextAndBackWriteTheActions_data() {
        NextAndBackRows();
    }
    void actionsNextAndBackWriteTheActions() {
        QFETCH(bool, next);
        wizardtest::WizardFixture f;
        // The account the mails go through: a mail asked for without one is refused.
        f.config.NotifyAccount.sSmtpServer = "smtp.example.org";
        f.config.NotifyAccount.sEMailAddr = "copias@example.org";
        f.config.NotifyAccount.sAdminEMail = "admin@example.org";
        W& wizard = OpenAt(f, W::kPageActions);
        QVERIFY(On<QCheckBox>(wizard, W::kPageActions, CPropBkActions::kErrorMessage)->isChecked());
        // The account can send: the new project's mail on errors starts on.
        QVERIFY(On<QCheckBox>(wizard, W::kPageActions, CPropBkActions::kErrorMail)->isChecked());
        On<QCheckBox>(wizard, W::kPageActions, CPropBkActions::kErrorMessage)->setChecked(false);
        On<QCheckBox>(wizard, W::kPageActions, CPropBkActions::kCompleteMail)->setChecked(true);
        On<QCheckBox>(wizard, W::kPageActions, CPropBkActions::kShutDown)->setChecked(true);
        auto* address = On<QLineEdit>(wizard, W::kPageActions, CPropBkActions::kNotifyAddress);
        // An address that cannot be one keeps the page and the project's actions.
        address->setText(QStringLiteral("ana en casa"));
        {
            testsupport::BoxAnswers boxes;
            QCOMPARE(Press(f, next), int(W::kPageActions));
            QCOMPARE(boxes.Texts().size(), 1);
        }
        QVERIFY(f.Project().Actions == CBkProjectActions());
        address->setText(QStringLiteral("ana@example.org"));
        QCOMPARE(Press(f, next), next ? int(W::kPageFinal) : int(W::kPageSetPwd));
        const std::unique_ptr<CBkProject> saved = SavedAndLoaded(f);
        QVERIFY(saved);
        QVERIFY(!saved->Actions.bOnErrorMsg);
        QVERIFY(saved->Actions.bOnCompleteEMail);
        QVERIFY(saved->Actions.bShutDown);
        QCOMPARE(saved->Actions.sNotifyEMail, std::string("ana@example.org"));
    }

    // A mail needs an account that can send it: a server, the sender's address and someone to send
    // to (the settings' admin address, or else the project's own). A new project's mail on errors
    // starts on only with such an account; a mail ticked without one is refused on the page, by
    // name, and taken once the project names the address.
    void aMailNeedsAnAccountThatCanSendIt_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("admin");
        QTest::addColumn<bool>("onByDefault");
        QTest::addColumn<QString>("refusal");  // with no project address; empty: taken
        QTest::newRow("no account") << "" << "" << "" << false << "no hay servidor SMTP";
        QTest::newRow("no sender") << "smtp.example.org" << "" << "admin@example.org" << false
                                   << "no hay dirección de remitente";
        QTest::newRow("no recipient") << "smtp.example.org" << "copias@example.org" << "" << false
                                      << "no hay destinatario";
        QTest::newRow("an account that sends") << "smtp.example.org" << "copias@example.org"
                                               << "admin@example.org" << true << "";
    }
    void aMailNeedsAnAccountThatCanSendIt() {
        QFETCH(QString, server);
        QFETCH(QString, sender);
        QFETCH(QString, admin);
        QFETCH(bool, onByDefault);
        QFETCH(QString, refusal);
        wizardtest::WizardFixture f;
        f.config.NotifyAccount.sSmtpServer = server.toStdString();
        f.config.NotifyAccount.sEMailAddr = sender.toStdString();
        f.config.NotifyAccount.sAdminEMail = admin.toStdString();
        W& wizard = OpenAt(f, W::kPageActions);
        QCOMPARE(On<QCheckBox>(wizard, W::kPageActions, CPropBkActions::kErrorMail)->isChecked(), onByDefault);
        On<QCheckBox>(wizard, W::kPageActions, CPropBkActions::kWarningMail)->setChecked(true);
        testsupport::BoxAnswers boxes;
        if (!refusal.isEmpty()) {
            QCOMPARE(f.Next(), int(W::kPageActions));
            QCOMPARE(boxes.Texts().size(), 1);
            QVERIFY2(boxes.Texts().front().contains("\"Enviar email\" necesita la cuenta de correo: " + refusal),
                     qPrintable(boxes.Texts().front()));
            boxes.Clear();
            if (sender.isEmpty())
                return;
            On<QLineEdit>(wizard, W::kPageActions, CPropBkActions::kNotifyAddress)->setText(QStringLiteral("ana@example.org"));
        }
        QCOMPARE(f.Next(), int(W::kPageFinal));
        QVERIFY(boxes.Texts().isEmpty());
        QVERIFY(f.Project().Actions.bOnWarningEMail);
        QCOMPARE(f.Project().Actions.bOnErrorEMail, onByDefault);
    }

    // --- Final page --------------------------------------------------------------------------

    void finalPageFlags_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("editAfter");
        QTest::addColumn<bool>("startNow");
        QTest::newRow("as it starts") << "" << false << true;
        QTest::newRow("edit, no start") << "Fotos de casa" << true << false;
    }
    void finalPageFlags() {
        QFETCH(QString, description);
        QFETCH(bool, editAfter);
        QFETCH(bool, startNow);
        wizardtest::WizardFixture f;
        f.Project().Description = "antes";
        W& wizard = OpenAt(f, W::kPageFinal);
        QVERIFY(!wizard.BackButton()->isEnabled());
        auto* edit = On<QCheckBox>(wizard, W::kPageFinal, CBkWizPropFinal::kEditAfter);
        auto* start = On<QCheckBox>(wizard, W::kPageFinal, CBkWizPropFinal::kStartNow);
        QCOMPARE(edit->text(), QStringLiteral("Editar propieades del proyecto"));
        QCOMPARE(start->text(), QStringLiteral("Iniciar Backup Ahora!"));
        QVERIFY(!edit->isChecked());
        QVERIFY(start->isChecked());
        QCOMPARE(On<QLineEdit>(wizard, W::kPageFinal, CBkWizPropFinal::kDescription)->text(), QString());
        On<QLineEdit>(wizard, W::kPageFinal, CBkWizPropFinal::kDescription)->setText(description);
        edit->setChecked(editAfter);
        start->setChecked(startNow);
        wizard.PressFinish();
        QCOMPARE(wizard.result(), W::ID_WIZFINISH);
        const CBkWizResult result = wizard.Result();
        QCOMPARE(result.bEditAfter, editAfter);
        QCOMPARE(result.bStartNow, startNow);
        QCOMPARE(result.project.Description, description.toStdString());
        const std::unique_ptr<CBkProject> saved = SavedAndLoaded(f);
        QVERIFY(saved);
        QCOMPARE(saved->Description, description.toStdString());
    }
};

QB_QTEST_MAIN(TestWizardSettingsPages)
#include "TestWizardSettingsPages.moc"
