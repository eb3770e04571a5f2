// The program's smaller windows driven offscreen: result messages, the error warning, the about box,
// the task monitor's panes and context menu, and questions asked from a worker thread.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

#include "common/CLogFile.h"
#include "common/CVersionInfo.h"
#include "common/ProgramTextTable.h"
#include "common/CZkErrorCounter.h"
#include "gui/widgets/ControlId.h"
#include "platform/core/Thread.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CManualBackupDialog.h"
#include "shell/CZkBkAboutDlg.h"
#include "shell/CZkBkErrorWarnDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CZkBkResultMsg.h"
#include "shell/QtPrompter.h"
#include "gui/widgets/CTitleStatic.h"
#include "tests/shell/ProjectsFixture.h"
#include "platform/core/FileUtil.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

// Counts only result windows on screen. Hidden ones stay in Qt's list until they are deleted, and
// would spoil the checks that a window has gone.
QList<CZkBkResultMsg*> OpenResults() {
    QList<CZkBkResultMsg*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<CZkBkResultMsg*>(widget); window && window->isVisible())
            found.append(window);
    }
    return found;
}

}  // namespace

// The slots share no members, and each builds its own fixture. What could still pass from one to
// the next is process-wide: open top-level windows and the installed prompter. So a slot closes
// what it shows and puts the prompter back.
class TestShellWindows : public QObject {
    Q_OBJECT
private slots:
    void resultWindowsHandBackTheirRecordOnlyFromViewLog() {
        std::vector<CBkResultMsgItem> posted;
        // The window gives up ownership of the record. The callback keeps a copy in the vector,
        // and the original dies when the callback returns.
        auto keep = [&posted](std::unique_ptr<CBkResultMsgItem> item) { posted.push_back(*item); };
        const platform::Time time = platform::Time::FromLocal(2026, 6, 1, 10, 0, 0);
        // The time goes in by pointer, so null can mean that there is none. Both windows are open
        // together to show that each keeps its own text and that closing one leaves the other
        // alone.
        CZkBkResultMsg* first = ShowResultMessage("Backup Docs", "All files saved", &time, nullptr, keep);
        CZkBkResultMsg* second = ShowResultMessage("Backup Mail", "2 errors", nullptr, nullptr, keep);
        QCOMPARE(OpenResults().size(), 2);
        QCOMPARE(first->windowTitle(), QStringLiteral("Backup Docs"));
        QCOMPARE(first->MessageLabel()->text(), QStringLiteral("All files saved"));
        QCOMPARE(second->MessageLabel()->text(), QStringLiteral("2 errors"));

        // Escape closes without handing anything back.
        QTest::keyClick(second, Qt::Key_Escape);
        // Closing is waited for, not checked at once. From here on the closed window's pointer is
        // not used again.
        QTRY_COMPARE(OpenResults().size(), 1);
        QVERIFY(posted.empty());

        first->ViewLogButton()->click();
        QTRY_VERIFY(OpenResults().isEmpty());
        QCOMPARE(posted.size(), size_t(1));
        QCOMPARE(posted[0].title, std::string("Backup Docs"));
        QCOMPARE(posted[0].text, std::string("All files saved"));
        QVERIFY(posted[0].time == time);

        // A result without a time hands back the empty time.
        CZkBkResultMsg* third = ShowResultMessage("t", "x", nullptr, nullptr, keep);
        // Return acts as the view-log button does: the record is handed back, unlike with Escape.
        QTest::keyClick(third, Qt::Key_Return);
        QTRY_VERIFY(OpenResults().isEmpty());
        QCOMPARE(posted.size(), size_t(2));
        QVERIFY(posted[1].time == platform::Time::Empty());

        // Built whole by its constructor: nothing to set or call before it shows.
        CZkBkResultMsg built("Backup Fotos", "Files:\t12", time, keep);
        QCOMPARE(built.windowTitle(), QStringLiteral("Backup Fotos"));
        // A tab in the message turns the label into rich text with a table: "Files:\t12" puts 12
        // in a cell of its own. Text() still gives the message as it was passed in, tab included.
        QCOMPARE(built.MessageLabel()->textFormat(), Qt::RichText);
        QVERIFY(built.MessageLabel()->text().contains(QStringLiteral("<td>12</td>")));
        QCOMPARE(built.Text(), std::string("Files:\t12"));
        QVERIFY(built.ResultTime() == time);
    }

    void errorWarningAsksForTheLogOnlyOnYes() {
        int asked = 0;
        // The callback only counts its calls, so the same dialog can be shown three times and the
        // total checked after each button.
        CZkBkErrorWarnDlg warning(2, [&asked] { ++asked; });
        QCOMPARE(warning.ErrorCount(), 2);
        warning.show();
        QLabel* text = nullptr;
        for (QLabel* label : warning.findChildren<QLabel*>()) {
            // The label is picked by its control id, as the dialog offers no accessor for it here.
            if (gui::GetControlId(label) == 1163)
                text = label;
        }
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Warning! 2 error(s) occured!"));
        warning.NoButton()->click();
        QVERIFY(!warning.isVisible());
        QCOMPARE(asked, 0);
        warning.show();
        // Cancel counts as No: the total is still 0 after both, and only Yes takes it to 1.
        warning.CancelButton()->click();
        QCOMPARE(asked, 0);
        warning.show();
        warning.YesButton()->click();
        QVERIFY(!warning.isVisible());
        QCOMPARE(asked, 1);
    }

    // Qt Test runs the slot of the same name once for each row. The values follow the order of the
    // columns: differential, catalogue, then the caption expected on the own-kind button.
    void manualBackupDialogIsCompleteAfterItsConstructor_data() {
        QTest::addColumn<bool>("differential");
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QString>("ownKind");
        QTest::newRow("incremental, first run") << false << false << QStringLiteral("Incremental Backup");
        QTest::newRow("incremental, catalogued") << false << true << QStringLiteral("Incremental Backup");
        // The two spaces in the caption are part of the expected text, which is compared exactly.
        QTest::newRow("differential, catalogued") << true << true << QStringLiteral("Diferencial  Backup");
    }
    void manualBackupDialogIsCompleteAfterItsConstructor() {
        QFETCH(bool, differential);
        QFETCH(bool, catalogue);
        QFETCH(QString, ownKind);
        testsupport::TempDir dir;
        CBkProject project(dir.Path() + "/Docs");
        project.PrjType = differential ? projects::BackupType::Differential : projects::BackupType::Incremental;
        QVERIFY(project.Save());
        // The file has to exist before the dialog is built, because its presence decides the
        // buttons' state and nothing is called later to refresh them.
        if (catalogue)
            QVERIFY(platform::WriteFileAtomic(project.GetFolderPath() + "/LastFilesList.lst", "").Ok());

        // Nothing is called between the constructor and exec(): what shows is already right.
        CManualBackupDialog dialog(project);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Manual backup project [Docs]"));
        QCOMPARE(dialog.OwnKindButton()->text(), ownKind);
        // The catalogue drives all three states. In the first row there is none, so the own kind
        // is disabled and FULL is checked; in the other two the own kind is enabled and checked,
        // and FULL is not.
        QCOMPARE(dialog.OwnKindButton()->isEnabled(), catalogue);
        QCOMPARE(dialog.OwnKindButton()->isChecked(), catalogue);
        QCOMPARE(dialog.FullButton()->isChecked(), !catalogue);
        QCheckBox* copy = dialog.findChild<QCheckBox*>();
        // isHidden() tells whether the box itself was hidden. The dialog is never shown here, so
        // isVisible() would be false for every control and prove nothing.
        QVERIFY(copy && copy->isHidden() && !copy->isEnabled());

        // Chosen explicitly, since the catalogued rows start on the own kind. Type() must then be
        // 0 for FULL in all three rows.
        dialog.FullButton()->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.Type(), 0);
    }

    void aboutBoxShowsTheVersionLines() {
        CZkBkAboutDlg about;
        const CVersionInfo version;
        // the project's version as it stands, not its numbers run together (0.1.0, never 0.10)
        QCOMPARE(about.VersionLine()->text().toStdString(), common::GetProgramText(27) + QB_VERSION_TEXT);
        QCOMPARE(about.BuildLine()->text().toStdString(), common::GetProgramText(16) + version.GetFileVersion());
        // Takes the part of the version before the first dot, which is "0" for 0.1.0.
        QVERIFY(about.BuildLine()->text().contains(QStringLiteral(QB_VERSION_TEXT).section(QLatin1Char('.'), 0, 0)));
        QCOMPARE(about.windowTitle(), QStringLiteral("Acerca de Corvane"));
    }

    void monitorPanesListAndContextMenu() {
        testsupport::TempDir dir;
        testsupport::ProjectsFixture fixture(dir.Path());
        QVERIFY(fixture.Add("Alpha", "about Alpha"));
        QVERIFY(fixture.Add("Beta", "about Beta"));
        CBkProjectManager& manager = *fixture.manager;
        CZkErrorCounter& errors = fixture.errors;
        std::vector<int> routed;
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = &manager, .errorCounter = &errors});
        // Stands in for the main window and records the commands that the monitor passes on, in
        // order.
        context.routeToMain = [&routed](int command) { routed.push_back(command); };
        auto* monitor = new CZkBkMonitorDlg(context);
        monitor->show();

        QTreeWidget* list = monitor->ProjectList();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(4), QStringLiteral("about Beta"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("No activo"));
        QCOMPARE(list->topLevelItem(0)->text(1), QString());  // never ran: no time
        // The first row is selected without any click, which is why the context menu built below
        // has its project commands enabled.
        QVERIFY(list->topLevelItem(0)->isSelected());
        QCOMPARE(monitor->TaskPane()->text(), QStringLiteral("No tasks"));
        QCOMPARE(monitor->ErrorPane()->text(), QStringLiteral("OK"));

        // A failed last run shows in the row once the monitor thread reports it.
        manager.GetRunControls()[1]->SetState(CBkRunControl::kFailed, 0);
        QTRY_COMPARE(list->topLevelItem(1)->text(3), QString::fromUtf8("No Activo , FALLÓ"));
        errors.Add(3);
        QTRY_COMPARE(monitor->ErrorPane()->text(), QStringLiteral("3 error(s)"));
        // An index the list no longer has is ignored.
        monitor->OnTaskProgress(7);

        // The caller owns the menu that is built, hence the smart pointer.
        std::unique_ptr<QMenu> menu(monitor->BuildContextMenu());
        // Holds the pointer by reference, so after menu.reset() it looks in the new menu. A
        // command that the menu lacks counts as disabled.
        auto enabled = [&menu](int command) {
            for (QAction* action : menu->actions()) {
                if (gui::GetControlId(action) == command)
                    return action->isEnabled();
            }
            return false;
        };
        QVERIFY(enabled(CZkBkMonitorDlg::kStart));
        QVERIFY(enabled(CZkBkMonitorDlg::kDelete));
        list->clearSelection();
        // Built again after the selection changed, to see the commands' state with no project
        // selected.
        menu.reset(monitor->BuildContextMenu());
        for (int command : {CZkBkMonitorDlg::kStart, CZkBkMonitorDlg::kPause, CZkBkMonitorDlg::kStop,
                            CZkBkMonitorDlg::kDelete})
            QVERIFY2(!enabled(command), QByteArray::number(command));

        // Escape does not close the monitor; the exit command goes to the main window.
        QTest::keyClick(monitor, Qt::Key_Escape);
        QVERIFY(monitor->isVisible());
        monitor->FindCommand(CZkBkMonitorDlg::kExitAndStop)->trigger();
        monitor->FindCommand(CZkBkMonitorDlg::kAbout)->trigger();
        // The exit command reaches the main window under another id, kAppExit, while kAbout
        // arrives unchanged.
        QCOMPARE(routed, (std::vector<int>{CZkBkMonitorDlg::kAppExit, CZkBkMonitorDlg::kAbout}));
        monitor->close();
    }

    void deleteAsksAndRemovesTheRow() {
        testsupport::TempDir dir;
        testsupport::ProjectsFixture fixture(dir.Path());
        QVERIFY(fixture.Add("Alpha"));
        QVERIFY(fixture.Add("Beta"));
        CBkProjectManager& manager = *fixture.manager;
        CZkErrorCounter& errors = fixture.errors;
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = &manager, .errorCounter = &errors});
        auto* monitor = new CZkBkMonitorDlg(context);
        monitor->show();
        QTreeWidget* list = monitor->ProjectList();
        // The second row is made both current and selected, so that the deletion applies to Beta
        // and not to the row selected at the start.
        list->setCurrentItem(list->topLevelItem(1));
        list->topLevelItem(1)->setSelected(true);

        QString question;
        auto answer = [&question](QMessageBox::StandardButton button) {
            // Queued before OnDeleteProject() is called, because that call blocks until the box is
            // answered; the zero timer fires in the box's own event loop. The button is copied, as
            // the parameter is gone by then, while the question is written through to the test's
            // variable.
            QTimer::singleShot(0, [&question, button] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                question = box->text();
                box->button(button)->click();
            });
        };
        answer(QMessageBox::No);
        monitor->OnDeleteProject();
        QCOMPARE(question, QStringLiteral("Delete project 'Beta' []"));
        // After No both rows must remain; only the second round, with Yes, takes Beta from the
        // list and from the manager.
        QCOMPARE(list->topLevelItemCount(), 2);

        answer(QMessageBox::Yes);
        monitor->OnDeleteProject();
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(manager.GetProjectNames(), std::vector<std::string>{"Alpha"});
        // The last row went: the new last row is selected.
        QVERIFY(list->topLevelItem(0)->isSelected());
        monitor->close();
    }

    void questionFromAWorkerWaitsForTheUserOrForAStop() {
        auto prompter = std::make_shared<shell::QtPrompter>();
        // The prompter is shared by the whole process, so the earlier one is kept here and put
        // back at the end.
        auto previous = platform::ui::InstallPrompter(prompter);
        platform::ui::Prompt prompt;
        prompt.text = "Insert the next disk";
        prompt.caption = "Backup";
        prompt.buttons = platform::ui::Buttons::OkCancel;
        // Differs from the Ok clicked in the first round, so the two rounds tell a user's answer
        // from the default.
        prompt.defaultAnswer = platform::ui::Answer::Cancel;

        // Written by the worker and read by the test thread, hence atomic. -1 marks that no answer
        // has come yet.
        std::atomic<int> answer{-1};
        // The thread works on the test's locals by reference, so it must have ended before they
        // go; the Wait() below sees to that.
        platform::FunctionThread asker([&] {
            answer = static_cast<int>(platform::ui::Ask(prompt));
            return 0;
        });
        QVERIFY(asker.Create());
        asker.Resume();
        QMessageBox* box = nullptr;
        // The retry loop keeps this thread's events running while the worker blocks in Ask(),
        // which lets the box appear. The pointer is set anew on each try.
        QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr);
        QCOMPARE(box->text(), QStringLiteral("Insert the next disk"));
        box->button(QMessageBox::Ok)->click();
        // The click only releases the worker, which stores the answer a moment later on its own
        // thread, so the value is waited for.
        QTRY_COMPARE(answer.load(), static_cast<int>(platform::ui::Answer::Ok));
        QCOMPARE(asker.Wait(10000), platform::WaitResult::Signalled);

        // A stop request of the asking thread ends its wait with the default, and the box goes.
        answer = -1;
        platform::FunctionThread stopped([&] {
            answer = static_cast<int>(platform::ui::Ask(prompt));
            return 0;
        });
        QVERIFY(stopped.Create());
        stopped.Resume();
        // The stop must come while the question is open, or the test would not cover ending a wait
        // that has begun.
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
        stopped.RequestCancel();
        QTRY_COMPARE(answer.load(), static_cast<int>(platform::ui::Answer::Cancel));
        // Nobody clicks in this round, so the box has to close by itself once the asking thread
        // has stopped waiting.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(stopped.Wait(10000), platform::WaitResult::Signalled);
        platform::ui::InstallPrompter(previous);
    }
};

QB_QTEST_MAIN(TestShellWindows)
#include "TestShellWindows.moc"
