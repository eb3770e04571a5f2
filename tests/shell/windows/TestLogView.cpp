// The log viewer as a person uses it: opened by the program on the right log and time, the lines
// in their columns with their icons, the selection dialog's four modes, its refusal of no type, its
// cancel, the window's smallest size and its place kept in the layout store.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <memory>

#include "common/CIniFile.h"
#include "common/CLogFile.h"
#include "common/TimeSizeSystem.h"
#include "engine/notices/CBkResultMsgItem.h"
#include "gui/widgets/WindowLayout.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkResultMsg.h"
#include "shell/CZkLogSelectDlg.h"
#include "shell/LogMsgModel.h"
#include "shell/LogView.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

using platform::Time;

std::string Line(Time time, const std::string& text) { return time.ToStoredText() + "  " + text + "\r\n"; }

QString Cell(const LogView& viewer, int row, int column) {
    return viewer.Model()->data(viewer.Model()->index(row, column)).toString();
}

QMessageBox* ShownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

bool Found(const LogView& viewer, int count) {
    return viewer.Status()->text() == QStringLiteral("Found %1 message(s)").arg(count) && viewer.IsSearchIdle();
}

}  // namespace

class TestLogView : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<testsupport::TempDir>();
        m_home = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir->Path());
        const Time now = Time::Now();
        m_log = m_dir->WriteFile("backup.log",
                                 Line(now - 30 * 86400, "#E#PRJ#Docs#an old error") +
                                     Line(now - 3600, "==============================") +
                                     Line(now - 3000, "#N#PRJ#Docs#Backup Full iniciado") +
                                     Line(now - 2000, "#W#PRJ#Mail#Low space on /media/usb") +
                                     Line(now - 1000, "#E#PRJ#Docs#Disk full") + "13/12/2026 10:1\r\n" +
                                     Line(now - 10, "#N#Start loading CFG settings\\nnext \xE9"));
    }
    void cleanup() {
        m_home.reset();
        m_dir.reset();
    }

    // Opened from the tray: the last 7 days of every type of every project, at once, with the
    // damaged line kept and shown as such.
    void showsTheLastWeekInItsColumns() {
        LogView viewer([] { return std::vector<std::string>{"Docs", "Mail"}; }, {});
        viewer.show();
        viewer.SetLogFile(m_log, nullptr);
        QTRY_VERIFY(Found(viewer, 6));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("LogView <backup.log>"));
        QCOMPARE(viewer.Summary()->text(), QStringLiteral("Last 7 day(s); All messages"));
        QCOMPARE(viewer.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Time"));
        QCOMPARE(viewer.Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Source"));
        QCOMPARE(viewer.Model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Description"));

        const Time errorTime = viewer.Model()->Line(3).m_time;
        QCOMPARE(Cell(viewer, 3, 0), QString::fromStdString(common::FormatDateLocale(errorTime) + " " +
                                                              common::FormatTimeLocale(errorTime)));
        QCOMPARE(Cell(viewer, 3, 1), QStringLiteral("PRJ 'Docs'"));
        QCOMPARE(Cell(viewer, 3, 2), QStringLiteral("Disk full"));
        QCOMPARE(viewer.Model()->Line(3).m_nType, LogMsgType::Error);
        const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
        const auto rowIcon = [&](int row) {
            return picture(viewer.Model()->data(viewer.Model()->index(row, 0), Qt::DecorationRole).value<QIcon>());
        };
        QCOMPARE(rowIcon(3), picture(LogMsgModel::TypeIcon(LogMsgType::Error)));
        QCOMPARE(rowIcon(2), picture(LogMsgModel::TypeIcon(LogMsgType::Warning)));
        QCOMPARE(rowIcon(1), picture(LogMsgModel::TypeIcon(LogMsgType::General)));
        QVERIFY(rowIcon(3) != rowIcon(1) && rowIcon(2) != rowIcon(1));
        QCOMPARE(Cell(viewer, 0, 2), QStringLiteral("=============================="));
        QCOMPARE(Cell(viewer, 2, 1), QStringLiteral("PRJ 'Mail'"));
        // The damaged line: no time, whole.
        QCOMPARE(Cell(viewer, 4, 0), QString());
        QCOMPARE(Cell(viewer, 4, 1), QStringLiteral("Damaged line"));
        QCOMPARE(Cell(viewer, 4, 2), QStringLiteral("13/12/2026 10:1"));
        // A line break and a byte that is not UTF-8 are shown as the log writes them.
        QCOMPARE(Cell(viewer, 5, 2), QStringLiteral("Start loading CFG settings\\nnext \\xE9"));
        QCOMPARE(Cell(viewer, 5, 1), QStringLiteral("General"));
    }

    void theSelectionDialogChoosesWhatIsShown() {
        LogView viewer([] { return std::vector<std::string>{"Docs", "Mail"}; }, {});
        viewer.show();
        viewer.SetLogFile(m_log, nullptr);
        QTRY_VERIFY(Found(viewer, 6));

        viewer.SearchButton()->click();
        CZkLogSelectDlg* dialog = viewer.SelectDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("LogView: Seleccionar Mensajes"));
        QCOMPARE(dialog->Project()->count(), 3);
        QCOMPARE(dialog->Project()->itemText(0), QString());
        QVERIFY(dialog->ModeButton(LogTimeMode::LastDays)->isChecked());
        QVERIFY(dialog->Days()->isEnabled() && !dialog->Months()->isEnabled() && !dialog->FromDate()->isEnabled());
        dialog->ModeButton(LogTimeMode::Between)->click();
        QVERIFY(dialog->FromDate()->isEnabled() && dialog->ToDate()->isEnabled() && !dialog->Days()->isEnabled());
        // The pickers write dates as the rows beside them do.
        const QDate to = dialog->ToDate()->date();
        QCOMPARE(dialog->ToDate()->text(), QString::fromStdString(common::FormatDateLocale(
                                               Time::FromLocal(to.year(), to.month(), to.day(), 12, 0, 0))));
        dialog->ModeButton(LogTimeMode::LastMonths)->click();
        QVERIFY(dialog->Months()->isEnabled() && !dialog->ToDate()->isEnabled());
        QCOMPARE(dialog->Days()->maximum(), 1000);
        QCOMPARE(dialog->Days()->minimum(), 1);

        // No type: refused with a warning, the dialog stays.
        dialog->GeneralCheck()->setChecked(false);
        dialog->ErrorCheck()->setChecked(false);
        dialog->WarningCheck()->setChecked(false);
        dialog->accept();
        QTRY_VERIFY(ShownBox() != nullptr);
        QCOMPARE(ShownBox()->text(), QStringLiteral("Select at least one of message types!"));
        QCOMPARE(ShownBox()->windowTitle(), QStringLiteral("Warning"));
        ShownBox()->close();
        QVERIFY(dialog->isVisible());

        // Errors and warnings of Docs in the last 5 days.
        dialog->ModeButton(LogTimeMode::LastDays)->click();
        dialog->Days()->setValue(5);
        dialog->ErrorCheck()->setChecked(true);
        dialog->WarningCheck()->setChecked(true);
        dialog->Project()->setCurrentText(QStringLiteral("Docs"));
        dialog->accept();
        QTRY_VERIFY(viewer.SelectDialog() == nullptr);
        QCOMPARE(viewer.Summary()->text(), QString::fromUtf8("Last 5 day(s); Project 'Docs'; Mensajes: Error , Atención"));
        QTRY_VERIFY(Found(viewer, 1));
        QCOMPARE(Cell(viewer, 0, 2), QStringLiteral("Disk full"));

        // "Cancelar" starts nothing and keeps the list.
        viewer.SearchButton()->click();
        QVERIFY(viewer.SelectDialog());
        viewer.SelectDialog()->ModeButton(LogTimeMode::All)->click();
        viewer.SelectDialog()->reject();
        QTRY_VERIFY(viewer.SelectDialog() == nullptr);
        QCOMPARE(viewer.Summary()->text(), QString::fromUtf8("Last 5 day(s); Project 'Docs'; Mensajes: Error , Atención"));
        QCOMPARE(viewer.Model()->rowCount(), 1);

        // Every message: the old error too.
        viewer.SearchButton()->click();
        viewer.SelectDialog()->ModeButton(LogTimeMode::All)->click();
        viewer.SelectDialog()->Project()->setCurrentText(QString());
        viewer.SelectDialog()->GeneralCheck()->setChecked(true);
        viewer.SelectDialog()->accept();
        QTRY_VERIFY(Found(viewer, 7));
        QCOMPARE(viewer.Summary()->text(), QStringLiteral("All messages"));
        QCOMPARE(Cell(viewer, 0, 2), QStringLiteral("an old error"));
    }

    // The program writes on while the viewer is open: what it writes after the search ended is
    // shown, as the selection chooses, without a new search; an old project name holding '#' is read
    // from its line, though no such project exists any more.
    void followsTheLogAfterTheSearch() {
        LogView viewer([] { return std::vector<std::string>{"Docs", "Mail"}; }, {});
        viewer.show();
        viewer.SetLogFile(m_log, nullptr);
        QTRY_VERIFY(Found(viewer, 6));
        CLogFile log;
        QVERIFY(log.Open(m_log));
        log.AddLine("#E#PRJ#Fotos#2#Disk full");
        log.AddLine("#N#PRJ#Docs#Backup Full terminado");
        QVERIFY(log.Flush());
        QTRY_VERIFY(Found(viewer, 8));
        QCOMPARE(Cell(viewer, 6, 1), QStringLiteral("PRJ 'Fotos#2'"));
        QCOMPARE(Cell(viewer, 6, 2), QStringLiteral("Disk full"));
        QCOMPARE(viewer.Model()->Line(6).m_nType, LogMsgType::Error);
        QCOMPARE(Cell(viewer, 7, 2), QStringLiteral("Backup Full terminado"));
        QCOMPARE(Cell(viewer, 0, 2), QStringLiteral("=============================="));
    }

    void keepsItsSmallestSizeAndItsPlace() {
        std::unique_ptr<CIniFile> store = gui::CreateAppSettings();
        gui::SetAppSettings(store.get());
        bool closed = false;
        auto* viewer = new LogView({}, [&closed] { closed = true; });
        QCOMPARE(viewer->minimumSize(), QSize(380, 200));
        viewer->show();
        viewer->resize(100, 100);
        QVERIFY(viewer->width() >= 380 && viewer->height() >= 200);
        viewer->setGeometry(50, 60, 700, 450);
        viewer->List()->setColumnWidth(0, 170);
        QPointer<LogView> guard(viewer);
        QVERIFY(viewer->close());
        QVERIFY(closed);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(store->GetString("BkLogView", "maximized", ""), std::string("0"));
        QVERIFY(!store->GetString("BkLogView_LstMsg", "Col_0", "").empty());

        LogView again({}, {});
        QCOMPARE(again.List()->columnWidth(0), 170);
        QCOMPARE(again.size(), QSize(700, 450));
        gui::SetAppSettings(nullptr);
    }

    // Without a stored place the viewer opens centred over the window it was opened from (the
    // monitor, a result window), or on the screen when opened from the tray.
    void opensCentredOverItsOpener_data() {
        QTest::addColumn<QRect>("opener");  // empty: none, opened from the tray
        // (the offscreen screen is 800 x 600: the viewer fits over both without being moved onto it)
        QTest::newRow("from a window at the top left") << QRect(20, 30, 700, 500);
        QTest::newRow("from a window lower on the right") << QRect(90, 80, 650, 460);
        QTest::newRow("from the tray") << QRect();
    }
    void opensCentredOverItsOpener() {
        QFETCH(QRect, opener);
        std::unique_ptr<CIniFile> store = gui::CreateAppSettings();
        gui::SetAppSettings(store.get());
        QWidget from(nullptr, Qt::Window);
        if (!opener.isEmpty()) {
            from.setGeometry(opener);
            from.show();
            from.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&from));
        }
        auto* viewer = new LogView({}, {});
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint centre = opener.isEmpty() ? screen.center() : from.frameGeometry().center();
        QTRY_VERIFY2((viewer->frameGeometry().center() - centre).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("at %1,%2").arg(viewer->frameGeometry().center().x())
                                    .arg(viewer->frameGeometry().center().y())));
        QCOMPARE(viewer->size(), QSize(600, 400));
        viewer->close();
        gui::SetAppSettings(nullptr);
    }

    // The result window's "Ver Backup Log" opens the viewer on the program's backup log from the
    // run's time; the configuration log command points the same viewer at config.log.
    void theProgramOpensItOnTheRightLogAndTime() {
        CQuentoMainDlg program;
        program.Start();
        const Time runTime = Time::Now() - 2500;
        auto item = std::make_unique<CBkResultMsgItem>();
        item->title = "Backup Docs";
        item->text = "Terminado";
        item->time = runTime;
        program.OnShowResultMessage(std::move(item));
        CZkBkResultMsg* result = nullptr;
        QTRY_VERIFY([&result] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<CZkBkResultMsg*>(widget); window && window->isVisible())
                    result = window;
            return result != nullptr;
        }());
        result->ViewLogButton()->click();
        QTRY_VERIFY(program.LogViewer() && program.LogViewer()->isVisible());
        LogView* viewer = program.LogViewer();
        QCOMPARE(viewer->LogFile(), m_log);
        QCOMPARE(viewer->Selection().m_nMode, LogTimeMode::Between);
        QVERIFY(viewer->Selection().m_timeFrom == runTime);
        // From the run's time on: the warning, the error, the damaged line, the start lines of
        // this program (the same log), ...
        QTRY_VERIFY(viewer->IsSearchIdle() && viewer->Status()->text().startsWith(QStringLiteral("Found")));
        QCOMPARE(Cell(*viewer, 0, 2), QStringLiteral("Low space on /media/usb"));

        program.OnCommand(CQuentoMainDlg::kConfigLog);
        QCOMPARE(program.LogViewer(), viewer);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("LogView <config.log>"));
        QCOMPARE(viewer->Selection().m_nMode, LogTimeMode::LastDays);

        viewer->CloseButton()->click();
        QVERIFY(program.LogViewer() == nullptr);
        program.OnCommand(CQuentoMainDlg::kBackupLog);
        QVERIFY(program.LogViewer() != nullptr);
        program.Shutdown();
        QVERIFY(program.LogViewer() == nullptr);
    }

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_home;
    std::string m_log;
};

QB_QTEST_MAIN(TestLogView)
#include "TestLogView.moc"
