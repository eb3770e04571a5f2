// The new-project wizard's routes: every way through the pages that the routing table gives, the
// buttons each page offers, Back from every page, and what Finish and Cancel leave.

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include "editor/ProjectEditor.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPage.h"
#include "editor/wizard/CBkWizPropAddFolder.h"
#include "editor/wizard/CBkWizPropBackupType.h"
#include "editor/wizard/CBkWizPropFinal.h"
#include "editor/wizard/CBkWizPropMailLoc.h"
#include "editor/wizard/CBkWizPropScheduleSel.h"
#include "editor/wizard/CBkWizPropSetPwd.h"
#include "editor/wizard/CBkWizScheduleTimePage.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CBkScheduleItem.h"
#include "tests/editor/wizard/WizardFixture.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"

using W = CBkProjectWizard;

Q_DECLARE_METATYPE(std::function<void(wizardtest::WizardFixture&)>)

namespace {

const QString kCustomRow = QStringLiteral("Seleccionar Tipo de Archivos (Archivos y Templates)");

// The pages after the folder passes, in the order Next shows them with every default.
const int kSettingsPages[] = {W::kPageTarget,      W::kPageBackupType, W::kPageFileAttr,
                              W::kPageScheduleSel, W::kPageSchedule,   W::kPageScheduleInc,
                              W::kPageSetPwd,      W::kPageActions,    W::kPageFinal};

// The live configuration's drives as the wizard finds them: one that detection found once and that
// is not there now (the target page's detection drops it), and one the user entered (kept).
const std::vector<CDiskDrive> kDrivesBefore = {
    {"/media/ana/USB", platform::DriveType::Removable, 16000000000, 1, 1, 0},
    {"/media/nobody/GONE", platform::DriveType::Removable, 1457500, 1, 0, 0},
};

// The mount points of `drives`, in order.
QStringList DriveNames(const std::vector<CDiskDrive>& drives) {
    QStringList names;
    for (const CDiskDrive& drive : drives)
        names << QString::fromStdString(drive.Drive);
    return names;
}

// Presses the button (check box, radio) with the id on the wizard's current page.
void Click(W& wizard, int id) {
    auto* button = windowtest::FindById<QAbstractButton>(wizard.GetActivePage(), id);
    QVERIFY2(button, qPrintable(QStringLiteral("no button %1").arg(id)));
    button->click();
}

// The text of the project.cfg the caller would save, with what differs from run to run fixed: the
// ids the clock gives, the schedule's time of day and date, and the temporary folder's path.
std::string SavedProjectFile(wizardtest::WizardFixture& f) {
    CBkProject& project = f.Project();
    for (int i = 0; i < project.GetRootCount(); ++i)
        project.GetRoot(i)->ID = 1000 + i;
    int id = 2000;
    for (CBkScheduleItem& item : project.GetSchedule()) {
        item.Id = id++;
        item.Time = platform::Time::FromLocal(2026, 1, 1, 21, 30);
        item.Month = 1;
        item.Year = 2026;
    }
    if (!project.Save())
        return "(not saved: " + project.GetError().Text() + ")";
    QString text = QString::fromStdString(testsupport::ReadWholeFile(project.GetFolderPath() + "/project.cfg"));
    return text.replace(QString::fromStdString(f.dir.Path()), QStringLiteral("@TMP@")).toStdString();
}

}  // namespace

class TestWizardRoutes : public QObject {
    Q_OBJECT

    // From the welcome page through one custom pass with one folder to the more-folders page.
    static void CustomPass(wizardtest::WizardFixture& f, const QString& folder) {
        testsupport::BoxAnswers boxes;  // the summary page reports the roots it added in a box
        QCOMPARE(f.Next(), int(W::kPageFldType));
        QVERIFY(f.ChooseRow(kCustomRow));
        QCOMPARE(f.Next(), int(W::kPageFldLoc));
        f.AddFolder(folder);
        QCOMPARE(f.Next(), int(W::kPageInclude));
        QCOMPARE(f.Next(), int(W::kPageExclude));
        QCOMPARE(f.Next(), int(W::kPageFldSum));
        QCOMPARE(f.Next(), int(W::kPageAddFolder));
    }

    // Runs the wizard as the monitor does; `drive` acts in it once it shows, and must end it
    // (f.wizard stands for it meanwhile).
    static editor::WizardResult RunDriven(wizardtest::WizardFixture& f, const std::function<void(W&)>& drive,
                                          editor::ProjectCommit commit = {}) {
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!wizard)
                return;
            f.wizard.reset(wizard);
            drive(*wizard);
            f.wizard.release();
        });
        return editor::RunProjectWizard(f.start, f.config, nullptr, std::move(commit));
    }

    // One folder pass from the template page to the more-folders page: the row, then the folders
    // of a folder pass (none for a handler). The summary's report is answered.
    static void Pass(wizardtest::WizardFixture& f, const QString& row, const QStringList& folders = {}) {
        QCOMPARE(f.Active(), int(W::kPageFldType));
        QVERIFY(f.ChooseRow(row));
        f.Next();
        for (const QString& folder : folders)
            f.AddFolder(folder);
        testsupport::BoxAnswers boxes;
        QVERIFY(f.NextTo(W::kPageFldSum));
        QCOMPARE(f.Next(), int(W::kPageAddFolder));
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QCOMPARE(boxes.SeenBoxes().front().icon, QMessageBox::Information);
    }
    // The more-folders page's answer: another pass, or on to the settings.
    static void MoreFolders(wizardtest::WizardFixture& f, bool more) {
        QCOMPARE(f.Active(), int(W::kPageAddFolder));
        Click(*f.wizard, more ? CBkWizPropAddFolder::kMore : CBkWizPropAddFolder::kNoMore);
        QCOMPARE(f.Next(), more ? int(W::kPageFldType) : int(W::kPageTarget));
    }

private slots:
    // Every kind of route to Finish gives the project its golden project.cfg
    // (tests/fixtures/wizard/NAME.cfg; with QB_GOLDEN_OUT set, what the route gave is written there
    // too, to be looked at).
    void routesGiveTheGoldenProject_data() {
        QTest::addColumn<QString>("golden");
        QTest::addColumn<std::function<void(wizardtest::WizardFixture&)>>("route");
        using F = wizardtest::WizardFixture;
        using projects::TargetType;
        const auto settingsByDefault = [](F& f) { QVERIFY(f.NextTo(W::kPageFinal)); };
        QTest::newRow("custom") << "custom" << std::function<void(F&)>([=](F& f) {
            Pass(f, kCustomRow, {"/srv/datos", "/srv/fotos/"});
            MoreFolders(f, false);
            f.ChooseTarget(TargetType::RemovableDrive, QStringLiteral("/media/ana/USB"));
            settingsByDefault(f);
        });
        QTest::newRow("template") << "template" << std::function<void(F&)>([=](F& f) {
            Pass(f, "Documentos", {"/srv/datos"});
            MoreFolders(f, false);
            f.ChooseTarget(TargetType::BackupFolder);
            settingsByDefault(f);
        });
        QTest::newRow("thunderbird") << "thunderbird" << std::function<void(F&)>([=](F& f) {
            Pass(f, "Email Mensajes");
            MoreFolders(f, false);
            f.ChooseTarget(TargetType::BackupFolder);
            settingsByDefault(f);
        });
        QTest::newRow("evolution") << "evolution" << std::function<void(F&)>([=](F& f) {
            QVERIFY(f.ChooseRow("Email Mensajes"));
            QCOMPARE(f.Next(), int(W::kFirstHandlerPage));
            Click(*f.wizard, CBkWizPropMailLoc::kEvolution);
            QCOMPARE(f.Back(), int(W::kPageFldType));
            Pass(f, "Email Mensajes");
            MoreFolders(f, false);
            f.ChooseTarget(TargetType::BackupFolder);
            settingsByDefault(f);
        });
        QTest::newRow("shell") << "shell" << std::function<void(F&)>([=](F& f) {
            Pass(f, "Windows shell opciones");
            MoreFolders(f, false);
            f.ChooseTarget(TargetType::BackupFolder);
            settingsByDefault(f);
        });
        // Three passes: a template, the custom row, a handler; then every setting changed.
        QTest::newRow("three passes") << "three-passes" << std::function<void(F&)>([=](F& f) {
            Pass(f, "Documentos", {"/srv/datos"});
            MoreFolders(f, true);
            Pass(f, kCustomRow, {"/srv/fotos"});
            MoreFolders(f, true);
            Pass(f, "Windows shell opciones");
            MoreFolders(f, false);
            // A folder any user can make (a run fails on one that cannot be made).
            f.ChooseTarget(TargetType::OtherFolder, QStringLiteral("/tmp/copias"));
            Click(*f.wizard, CPropBkTarget::kLocalCopy);
            QCOMPARE(f.Next(), int(W::kPageBackupType));
            Click(*f.wizard, CBkWizPropBackupType::kDifferential);
            QVERIFY(f.NextTo(W::kPageSetPwd));
            Click(*f.wizard, CBkWizPropSetPwd::kProtect);
            for (int id : {CBkWizPropSetPwd::kPassword, CBkWizPropSetPwd::kConfirm})
                windowtest::FindById<QLineEdit>(f.wizard->GetActivePage(), id)->setText("clave");
            Click(*f.wizard, CBkWizPropSetPwd::kStrong);
            QVERIFY(f.NextTo(W::kPageFinal));
            windowtest::FindById<QLineEdit>(f.wizard->GetActivePage(), CBkWizPropFinal::kDescription)
                ->setText("Datos de Ana");
        });
        // The schedule off skips both time pages, forth and back; full backups only skip one.
        QTest::newRow("schedule off") << "schedule-off" << std::function<void(F&)>([=](F& f) {
            Pass(f, kCustomRow, {"/srv/datos"});
            MoreFolders(f, false);
            f.ChooseTarget(TargetType::BackupFolder);
            QVERIFY(f.NextTo(W::kPageScheduleSel));
            Click(*f.wizard, CBkWizPropScheduleSel::kScheduleEnable);
            QCOMPARE(f.Next(), int(W::kPageSetPwd));
            QCOMPARE(f.Back(), int(W::kPageScheduleSel));
            QCOMPARE(f.Next(), int(W::kPageSetPwd));
            settingsByDefault(f);
        });
        QTest::newRow("full backups only") << "full-only" << std::function<void(F&)>([=](F& f) {
            Pass(f, kCustomRow, {"/srv/datos"});
            MoreFolders(f, false);
            f.ChooseTarget(TargetType::BackupFolder);
            QVERIFY(f.NextTo(W::kPageScheduleSel));
            Click(*f.wizard, CBkWizPropScheduleSel::kFullOnly);
            QCOMPARE(f.Next(), int(W::kPageSchedule));
            QCOMPARE(f.Next(), int(W::kPageSetPwd));
            QCOMPARE(f.Back(), int(W::kPageSchedule));
            QCOMPARE(f.Next(), int(W::kPageSetPwd));
            settingsByDefault(f);
        });
    }
    void routesGiveTheGoldenProject() {
        QFETCH(QString, golden);
        QFETCH(std::function<void(wizardtest::WizardFixture&)>, route);
        wizardtest::WizardFixture f;
        f.AddTemplate("Docs.fsh", "Documentos", "<USERDIR>Docs", 0, {"Texto;*.txt", "Hoja;*.ods"}, {"Temporal;*.tmp"});
        // A drive set up by hand: detection keeps it, so the target page lists it on any machine.
        f.config.DiskDrives = {{"/media/ana/USB", platform::DriveType::Removable, 16000000000, 1, 1, 0}};
        W& wizard = f.Open();
        QCOMPARE(f.Next(), int(W::kPageFldType));
        route(f);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.Active(), int(W::kPageFinal));
        wizard.PressFinish();
        QCOMPARE(wizard.result(), W::ID_WIZFINISH);

        const std::string saved = SavedProjectFile(f);
        if (const QByteArray out = qgetenv("QB_GOLDEN_OUT"); !out.isEmpty())
            std::ofstream(out.toStdString() + "/" + golden.toStdString() + ".cfg", std::ios::binary) << saved;
        QCOMPARE(saved, testsupport::ReadWholeFile(testsupport::FixturesDir() + "/wizard/" + golden.toStdString() + ".cfg"));
    }


    // The pages a first run walks through with every default, and the buttons at both ends.
    void walkThroughEveryPage() {
        wizardtest::WizardFixture f;
        W& wizard = f.Open();
        QCOMPARE(wizard.GetPageCount(), W::kFirstHandlerPage + 2);
        QCOMPARE(f.Active(), int(W::kPageMain));
        QVERIFY(!wizard.BackButton()->isEnabled());
        QVERIFY(wizard.NextButton()->isVisible());
        QVERIFY(!wizard.FinishButton()->isVisible());

        CustomPass(f, "/srv/datos");
        for (int index : kSettingsPages) {
            if (f.Active() == W::kPageTarget)
                f.ChooseTarget(projects::TargetType::BackupFolder);
            QCOMPARE(f.Next(), index);
        }
        QVERIFY(wizard.FinishButton()->isVisible());
        QVERIFY(!wizard.NextButton()->isVisible());
        QVERIFY(!wizard.BackButton()->isEnabled());
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Último Paso"));

        wizard.PressFinish();
        QCOMPARE(wizard.result(), W::ID_WIZFINISH);
        QCOMPARE(int(f.Project().GetSchedule().size()), 2);
    }

    // A schedule time proposed when the wizard opened is checked again at Finish: one that has come
    // since, or is less than a minute ahead, would fall due at once beside "Iniciar Backup Ahora",
    // so it moves to the next whole hour at least half an hour away, the final page says so and the
    // wizard stays for Finish again. A time the person set stays as set.
    void finishMovesAProposedTimeThatHasCome_data() {
        QTest::addColumn<QDateTime>("opened");
        QTest::addColumn<QDateTime>("finished");
        QTest::addColumn<QTime>("personSet");  // invalid: the proposal left as it was
        QTest::addColumn<QTime>("saved");
        QTest::addColumn<bool>("moved");
        const QDate day(2026, 12, 16);
        const QDate next = day.addDays(1);
        const auto at = [](QDate date, int h, int m, int s) { return QDateTime(date, QTime(h, m, s)); };
        QTest::newRow("come") << at(day, 5, 28, 58) << at(day, 6, 0, 3) << QTime() << QTime(7, 0) << true;
        QTest::newRow("less than a minute ahead") << at(day, 5, 28, 58) << at(day, 5, 59, 30) << QTime() << QTime(7, 0) << true;
        QTest::newRow("a minute ahead") << at(day, 5, 28, 58) << at(day, 5, 59, 0) << QTime() << QTime(6, 0) << false;
        QTest::newRow("long past, the next day") << at(day, 5, 28, 58) << at(next, 9, 10, 0) << QTime() << QTime(10, 0) << true;
        QTest::newRow("past midnight, not yet") << at(day, 23, 40, 0) << at(next, 0, 30, 0) << QTime() << QTime(1, 0) << false;
        QTest::newRow("past midnight, come") << at(day, 23, 40, 0) << at(next, 1, 0, 0) << QTime() << QTime(2, 0) << true;
        QTest::newRow("set by the person") << at(day, 5, 28, 58) << at(day, 6, 0, 3) << QTime(5, 45) << QTime(5, 45) << false;
    }
    void finishMovesAProposedTimeThatHasCome() {
        QFETCH(QDateTime, opened);
        QFETCH(QDateTime, finished);
        QFETCH(QTime, personSet);
        QFETCH(QTime, saved);
        QFETCH(bool, moved);
        const auto time = [](const QDateTime& at) {
            return platform::Time::FromLocal(at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                                             at.time().minute(), at.time().second());
        };
        wizardtest::WizardFixture f;
        W& wizard = f.Open();
        for (int page : {W::kPageSchedule, W::kPageScheduleInc}) {
            static_cast<CBkWizScheduleTimePage*>(wizard.GetPage(page))->Propose(time(opened));
            if (personSet.isValid())
                windowtest::FindById<QTimeEdit>(wizard.GetPage(page), CBkWizScheduleTimePage::kTime)->setTime(personSet);
        }
        wizard.SetClock([&] { return time(finished); });
        CustomPass(f, "/srv/datos");
        for (int index : kSettingsPages) {
            if (f.Active() == W::kPageTarget)
                f.ChooseTarget(projects::TargetType::BackupFolder);
            QCOMPARE(f.Next(), index);
        }
        auto* final = static_cast<CBkWizPropFinal*>(wizard.GetPage(W::kPageFinal));
        wizard.PressFinish();
        if (moved) {
            QVERIFY(wizard.isVisible());
            QCOMPARE(f.Active(), int(W::kPageFinal));
            QVERIFY(!final->Note()->isHidden());
            QCOMPARE(final->Note()->text(),
                     QString::fromUtf8("La hora propuesta para las copias programadas ya llegó o falta menos de un "
                                       "minuto: ahora es a las %1. Pulse <Finalizar> de nuevo para guardar.")
                         .arg(saved.toString(QStringLiteral("HH:mm"))));
            wizard.PressFinish();
        }
        QCOMPARE(wizard.result(), W::ID_WIZFINISH);
        QCOMPARE(int(f.Project().GetSchedule().size()), 2);
        for (const CBkScheduleItem& item : f.Project().GetSchedule()) {
            const platform::LocalFields fields = item.Time.Breakdown();
            QCOMPARE(QTime(fields.hour, fields.minute, fields.second), saved);
        }
    }

    // Each kind of folder pass, forth and back: a handler's page leads to the summary and back to
    // the template page; a template or custom pass goes through the folder, include and exclude
    // pages.
    void folderPassRoutes_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QList<int>>("forth");
        QTest::addColumn<QList<int>>("back");
        const QList<int> folderPages{W::kPageFldLoc, W::kPageInclude, W::kPageExclude, W::kPageFldSum};
        const QList<int> folderPagesBack{W::kPageExclude, W::kPageInclude, W::kPageFldLoc, W::kPageFldType};
        QTest::newRow("custom") << kCustomRow << folderPages << folderPagesBack;
        QTest::newRow("template") << "Documentos" << folderPages << folderPagesBack;
        QTest::newRow("mail") << "Email Mensajes" << QList<int>{W::kFirstHandlerPage, W::kPageFldSum}
                              << QList<int>{W::kFirstHandlerPage, W::kPageFldType};
        QTest::newRow("shell") << "Windows shell opciones" << QList<int>{W::kFirstHandlerPage + 1, W::kPageFldSum}
                               << QList<int>{W::kFirstHandlerPage + 1, W::kPageFldType};
    }
    void folderPassRoutes() {
        QFETCH(QString, row);
        QFETCH(QList<int>, forth);
        QFETCH(QList<int>, back);
        wizardtest::WizardFixture f;
        f.AddTemplate("Docs.fsh", "Documentos", "<USERDIR>Docs", 0, {"Texto;*.txt"});
        W& wizard = f.Open();
        f.Next();
        QVERIFY(f.ChooseRow(row));
        for (int index : forth) {
            if (index == W::kPageInclude)
                f.AddFolder("/srv/datos");
            QCOMPARE(f.Next(), index);
            QVERIFY(wizard.BackButton()->isEnabled());
        }
        for (int index : back)
            QCOMPARE(f.Back(), index);
    }

    // Back from every page that offers it goes where the routing table says; the welcome, template,
    // more-folders and final pages offer none.
    void backFromEveryPage_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("target");
        const int custom = W::kModeCustom;
        QTest::newRow("folders") << int(W::kPageFldLoc) << custom << int(W::kPageFldType);
        QTest::newRow("include") << int(W::kPageInclude) << custom << int(W::kPageFldLoc);
        QTest::newRow("exclude") << int(W::kPageExclude) << custom << int(W::kPageInclude);
        QTest::newRow("summary of a custom pass") << int(W::kPageFldSum) << custom << int(W::kPageExclude);
        QTest::newRow("summary of a mail pass") << int(W::kPageFldSum) << int(W::kModeFolderType)
                                                << int(W::kFirstHandlerPage);
        QTest::newRow("target") << int(W::kPageTarget) << custom << int(W::kPageAddFolder);
        QTest::newRow("backup type") << int(W::kPageBackupType) << custom << int(W::kPageTarget);
        QTest::newRow("file options") << int(W::kPageFileAttr) << custom << int(W::kPageBackupType);
        QTest::newRow("schedule choice") << int(W::kPageScheduleSel) << custom << int(W::kPageFileAttr);
        QTest::newRow("full time") << int(W::kPageSchedule) << custom << int(W::kPageScheduleSel);
        QTest::newRow("incremental time") << int(W::kPageScheduleInc) << custom << int(W::kPageSchedule);
        QTest::newRow("password") << int(W::kPageSetPwd) << custom << int(W::kPageScheduleInc);
        QTest::newRow("actions") << int(W::kPageActions) << custom << int(W::kPageSetPwd);
        QTest::newRow("mail page") << int(W::kFirstHandlerPage) << int(W::kModeFolderType) << int(W::kPageFldType);
        QTest::newRow("shell page") << W::kFirstHandlerPage + 1 << int(W::kModeFolderType) << int(W::kPageFldType);
        for (int page : {W::kPageMain, W::kPageFldType, W::kPageAddFolder, W::kPageFinal})
            QTest::addRow("no Back on %d", page) << page << custom << -1;
    }
    void backFromEveryPage() {
        QFETCH(int, page);
        QFETCH(int, mode);
        QFETCH(int, target);
        wizardtest::WizardFixture f;
        W& wizard = f.Open();
        wizard.Pass().m_nWizMode = mode;
        if (mode == W::kModeFolderType)
            wizard.Pass().m_pFolderType = wizard.FolderTypes().front().get();
        wizard.SetActivePage(page);
        QCOMPARE(wizard.BackButton()->isEnabled(), target != -1);
        QCOMPARE(f.Back(), target == -1 ? page : target);
    }

    // Cancel on any page after the pages were edited: no project comes back, the caller's start
    // and the live configuration are as they were, and nothing was stored or written to disk.
    void cancelOnEveryPageLeavesNothing_data() {
        QTest::addColumn<int>("page");
        for (int page = W::kPageMain; page <= W::kPageFinal; ++page)
            QTest::addRow("page %d", page) << page;
    }
    void cancelOnEveryPageLeavesNothing() {
        QFETCH(int, page);
        wizardtest::WizardFixture f;
        f.start.Description = "Nuevo proyecto";
        f.config.DiskDrives = kDrivesBefore;
        int commits = 0;
        const CZkBkConfigSettings liveBefore = f.config;
        bool reached = false;
        bool changed = false;
        const editor::WizardResult result = RunDriven(f, [&](W& wizard) {
            // What the pages may have done by then: a root (the pass), the drives detected (the
            // target page), a description typed.
            CustomPass(f, "/srv/datos");
            wizard.SetActivePage(W::kPageTarget);
            windowtest::FindById<QLineEdit>(wizard.GetPage(W::kPageFinal), CBkWizPropFinal::kDescription)
                ->setText(QStringLiteral("cambiado"));
            wizard.SetActivePage(page);
            const CBkWizResult sofar = wizard.Result();
            changed = sofar.project.GetRootCount() == 1 && DriveNames(sofar.DiskDrives) != DriveNames(kDrivesBefore);
            reached = wizard.GetActiveIndex() == page;
            wizard.CancelButton()->click();
        }, [&](CBkProject&) -> platform::Status {
            ++commits;
            return {};
        });
        QVERIFY(reached);
        QVERIFY(changed);
        QVERIFY(!result.project);
        QCOMPARE(commits, 0);
        QCOMPARE(f.start.GetRootCount(), 0);
        QCOMPARE(f.start.Description, std::string("Nuevo proyecto"));
        QVERIFY(f.start.GetSchedule().empty());
        QVERIFY(static_cast<const CZkBkConfigSettings&>(f.config) == liveBefore);
        QVERIFY(!std::filesystem::exists(f.dir / "home"));
    }

    // A save that fails at Finish is told with its reason, and the wizard stays open with every
    // answer: Finish again stores the project as it would have the first time.
    void aFailedSaveAtFinishKeepsTheAnswers() {
        wizardtest::WizardFixture f;
        int commits = 0;
        size_t scheduledAtSave = 0;
        const auto commit = [&](CBkProject& made) -> platform::Status {
            ++commits;
            scheduledAtSave = made.GetSchedule().size();
            if (commits == 1)
                return platform::Error("writing", made.GetFolderPath() + "/project.cfg", ENOSPC);
            return {};
        };
        bool stayedOpen = false;
        QStringList told;
        const editor::WizardResult result = RunDriven(
            f,
            [&](W& wizard) {
                CustomPass(f, "/srv/datos");
                QCOMPARE(f.Next(), int(W::kPageTarget));
                f.ChooseTarget(projects::TargetType::BackupFolder);
                QVERIFY(f.NextTo(W::kPageFinal));
                {
                    testsupport::BoxAnswers boxes;
                    wizard.PressFinish();
                    stayedOpen = wizard.isVisible() && f.Active() == W::kPageFinal;
                    told = boxes.Texts();
                }
                wizard.PressFinish();
            },
            commit);
        QVERIFY(stayedOpen);
        QCOMPARE(told.size(), 1);
        // The system's reason in the windows' language.
        QVERIFY2(told.front().contains(QStringLiteral("no queda espacio en el disco")), qPrintable(told.front()));
        QCOMPARE(commits, 2);
        QVERIFY(result.project);
        QCOMPARE(scheduledAtSave, size_t{2});
        QCOMPARE(int(result.project->GetSchedule().size()), 2);
        QCOMPARE(result.project->GetRootCount(), 1);
    }

    void finishHandsBackProjectAndDrives() {
        wizardtest::WizardFixture f;
        f.config.DiskDrives = kDrivesBefore;
        const editor::WizardResult result = RunDriven(f, [&](W& wizard) {
            CustomPass(f, "/srv/datos");
            QCOMPARE(f.Next(), int(W::kPageTarget));
            f.ChooseTarget(projects::TargetType::BackupFolder);
            QVERIFY(f.NextTo(W::kPageFinal));
            wizard.PressFinish();
        });
        QVERIFY(result.project);
        QVERIFY(!result.editAfter);
        QVERIFY(result.startNow);
        QCOMPARE(int(result.project->GetSchedule().size()), 2);
        QVERIFY(result.project->bScheduleEnable);
        QCOMPARE(result.project->GetFolderPath(), f.start.GetFolderPath());
        // The caller's start is not the project built: it holds none of the pages' answers.
        QCOMPARE(f.start.GetRootCount(), 0);
        QVERIFY(f.start.GetSchedule().empty());
        // The drive that is gone was dropped by the target page's detection; the user's stays.
        const QStringList drives = DriveNames(f.config.DiskDrives);
        QVERIFY2(drives.contains(QStringLiteral("/media/ana/USB")), qPrintable(drives.join(' ')));
        QVERIFY2(!drives.contains(QStringLiteral("/media/nobody/GONE")), qPrintable(drives.join(' ')));
        QVERIFY(!std::filesystem::exists(f.dir / "home"));
    }

    // Result() gives every page's answer as the page was left, also after going back to an earlier
    // page and changing it there: the pages passed on the way back and forth keep theirs.
    void resultHoldsEveryPagesAnswer_data() {
        QTest::addColumn<int>("backTo");  // the page gone back to from the actions page; -1: none
        QTest::addColumn<int>("change");  // the button pressed there
        QTest::addColumn<bool>("differential");
        QTest::addColumn<int>("scheduleItems");
        QTest::newRow("straight on") << -1 << 0 << true << 2;
        QTest::newRow("back to the backup type")
            << int(W::kPageBackupType) << int(CBkWizPropBackupType::kIncremental) << false << 2;
        QTest::newRow("back to the schedule choice")
            << int(W::kPageScheduleSel) << int(CBkWizPropScheduleSel::kFullOnly) << true << 1;
    }
    void resultHoldsEveryPagesAnswer() {
        QFETCH(int, backTo);
        QFETCH(int, change);
        QFETCH(bool, differential);
        QFETCH(int, scheduleItems);
        wizardtest::WizardFixture f;
        f.config.DiskDrives = kDrivesBefore;
        W& wizard = f.Open();
        CustomPass(f, "/srv/datos");
        QCOMPARE(f.Next(), int(W::kPageTarget));
        f.ChooseTarget(projects::TargetType::BackupFolder);
        QCOMPARE(f.Next(), int(W::kPageBackupType));
        Click(wizard, CBkWizPropBackupType::kDifferential);
        QVERIFY(f.NextTo(W::kPageSetPwd));
        Click(wizard, CBkWizPropSetPwd::kProtect);
        for (int id : {CBkWizPropSetPwd::kPassword, CBkWizPropSetPwd::kConfirm})
            windowtest::FindById<QLineEdit>(wizard.GetActivePage(), id)->setText(QStringLiteral("clave"));
        QCOMPARE(f.Next(), int(W::kPageActions));

        if (backTo != -1) {
            for (int steps = 0; steps < 10 && f.Active() != backTo; ++steps)
                f.Back();
            QCOMPARE(f.Active(), backTo);
            Click(wizard, change);
        }
        QVERIFY(f.NextTo(W::kPageFinal));
        windowtest::FindById<QLineEdit>(wizard.GetActivePage(), CBkWizPropFinal::kDescription)
            ->setText(QStringLiteral("Fotos de casa"));
        Click(wizard, CBkWizPropFinal::kEditAfter);
        Click(wizard, CBkWizPropFinal::kStartNow);
        wizard.PressFinish();
        QCOMPARE(wizard.result(), W::ID_WIZFINISH);

        const CBkWizResult result = wizard.Result();
        QVERIFY(result.bEditAfter);
        QVERIFY(!result.bStartNow);
        const CBkProject& project = result.project;
        QCOMPARE(project.GetRootCount(), 1);
        QCOMPARE(project.GetRoot(0)->GetRootPath(), std::string("/srv/datos/"));
        QCOMPARE(project.Target.iTargetType, projects::TargetType::BackupFolder);
        QCOMPARE(project.PrjType, differential ? projects::BackupType::Differential : projects::BackupType::Incremental);
        QCOMPARE(int(project.GetSchedule().size()), scheduleItems);
        QVERIFY(project.bScheduleEnable);
        QCOMPARE(project.GetPassword(), std::string("clave"));
        QCOMPARE(project.Description, std::string("Fotos de casa"));
        const QStringList drives = DriveNames(result.DiskDrives);
        QVERIFY2(drives.contains(QStringLiteral("/media/ana/USB")), qPrintable(drives.join(' ')));
        QVERIFY2(!drives.contains(QStringLiteral("/media/nobody/GONE")), qPrintable(drives.join(' ')));
        // The live configuration is the caller's to change.
        QCOMPARE(DriveNames(f.config.DiskDrives), DriveNames(kDrivesBefore));
    }
};

QB_QTEST_MAIN(TestWizardRoutes)
#include "TestWizardRoutes.moc"
