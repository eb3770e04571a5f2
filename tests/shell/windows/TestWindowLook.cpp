// How the program's windows look, drawn offscreen: the program's own icon, the program's words on
// message-box buttons, dialogs centred on their owner, the monitor's toolbar and status column, the
// result window's values, and the help command while no help pages are installed.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <thread>

#include "engine/notices/WindowNotice.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/ui/Prompter.h"
#include "projects/tasks/CBkRunControl.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkAboutDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CZkBkResultMsg.h"
#include "shell/MonitorStatusText.h"
#include "shell/ProgramIcon.h"
#include "shell/QtPrompter.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

// QIcon has no comparison of its own, so icons are compared by the pixels they draw at one size.
QImage Picture(const QIcon& icon) { return icon.pixmap(32, 32).toImage(); }

// Sorted, because the order of a message box's buttons depends on the platform's style. Expected
// lists must therefore be written in sorted order too: "Cancelar", "No", "Si".
QStringList ButtonWords(const QMessageBox* box) {
    QStringList words;
    for (const QAbstractButton* button : box->buttons())
        words << button->text();
    words.sort();
    return words;
}

// Looks through the top-level windows of the whole process, not those of one test, so a box left
// open by one test would be counted in the next. Hidden boxes are passed over, since a closed box
// can still exist.
QList<QMessageBox*> ShownBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// The centre of the window with its title bar and borders, which is what the user sees as its
// middle.
QPoint FrameCentre(const QWidget* window) { return window->frameGeometry().center(); }

}  // namespace

class TestWindowLook : public QObject {
    Q_OBJECT
private slots:
    // The buttons travel as an int and are turned back into StandardButtons in the test. The words
    // are in the order ButtonWords() sorts them, not the order of the flags.
    void messageBoxesSayTheProgramsWords_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("ok") << int(QMessageBox::Ok) << QStringList{"OK"};
        QTest::newRow("yes no cancel") << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                                       << QStringList{"Cancelar", "No", "Si"};
        QTest::newRow("retry cancel") << int(QMessageBox::Retry | QMessageBox::Cancel)
                                      << QStringList{"Cancelar", "Reintentar"};
        QTest::newRow("abort retry ignore") << int(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore)
                                            << QStringList{"Anular", "Omitir", "Reintentar"};
    }
    void messageBoxesSayTheProgramsWords() {
        QFETCH(int, buttons);
        QFETCH(QStringList, words);
        // The box has no parent, so the unique_ptr is its one owner. It is never shown: its
        // captions can be read without that.
        std::unique_ptr<QMessageBox> box(gui::MakeMessageBox(QMessageBox::Question, "Corvane", "?",
                                                                QMessageBox::StandardButtons(buttons), nullptr));
        QCOMPARE(ButtonWords(box.get()), words);
    }

    // A question from below the windows (a run's prompt) gets the same words.
    void promptsSayTheProgramsWords() {
        auto prompter = std::make_shared<shell::QtPrompter>();
        platform::ui::Prompt prompt;
        prompt.caption = "Corvane";
        prompt.text = "Please, insert disk";
        prompt.buttons = platform::ui::Buttons::YesNoCancel;
        // Differs from the button the test clicks, so the answer No can come from the click alone
        // and not from the default.
        prompt.defaultAnswer = platform::ui::Answer::Cancel;
        QStringList seen;
        // Queued before Ask(), which returns only with the answer: the timer fires in the event
        // loop that runs while the question is open, and clicks from there. The wait inside covers
        // a timer that fires before the box has become the active modal window.
        QTimer::singleShot(0, [&seen] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            seen = ButtonWords(box);
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(prompter->Ask(prompt), platform::ui::Answer::No);
        QCOMPARE(seen, (QStringList{"Cancelar", "No", "Si"}));
    }

    void programIconInTitlesAndAboutBox() {
        // Checked first, because two empty pictures compare equal and would let the comparisons
        // below pass with no icon at all.
        QVERIFY(!shell::ProgramIcon().pixmap(32, 32).isNull());
        CQuentoMainDlg mainWindow;
        QCOMPARE(Picture(QApplication::windowIcon()), Picture(shell::ProgramIcon()));
        // A QWidget without an icon of its own reports the application's, so this and the checks
        // below hold whether the window sets the icon or inherits it.
        QCOMPARE(Picture(mainWindow.windowIcon()), Picture(shell::ProgramIcon()));
        CZkBkMonitorDlg monitor(CZkBkMonitorDlg::Context{});
        QCOMPARE(Picture(monitor.windowIcon()), Picture(shell::ProgramIcon()));
        CZkBkAboutDlg about;
        QCOMPARE(Picture(about.windowIcon()), Picture(shell::ProgramIcon()));
        bool shown = false;
        for (const QLabel* label : about.findChildren<QLabel*>()) {
            // Labels that hold only text have no pixmap and are skipped. One label with the icon
            // at 48 pixels is enough, whichever it is.
            if (!label->pixmap().isNull())
                shown |= label->pixmap().toImage() == shell::ProgramIcon().pixmap(48, 48).toImage();
        }
        QVERIFY(shown);
    }

    // One icon size, every caption whole on its button, every button on the toolbar, and a Status
    // column as wide as a running backup's progress text.
    void monitorToolbarAndStatusColumn() {
        testsupport::TempDir dir;
        testsupport::ProjectsFixture fixture(dir.Path());
        QVERIFY(fixture.Add("Documentos", "Carpeta de documentos"));
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = fixture.manager.get(), .errorCounter = &fixture.errors});
        CZkBkMonitorDlg monitor(context);
        monitor.show();
        // Sizes and visibility mean something only once the window is laid out and on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        auto* toolBar = monitor.findChild<QToolBar*>();
        QVERIFY(toolBar);
        const QList<QToolButton*> buttons = toolBar->findChildren<QToolButton*>();
        int shown = 0;
        for (const QToolButton* button : buttons) {
            // Qt's own name for the arrow at the end of a toolbar. The button exists even when
            // everything fits, so it is not counted, and it is visible only when some button did
            // not fit.
            if (button->objectName() == QStringLiteral("qt_toolbar_ext_button")) {
                QVERIFY2(!button->isVisible(), "a toolbar button is hidden behind the extension arrow");
                continue;
            }
            ++shown;
            QVERIFY(button->isVisible());
            QCOMPARE(button->iconSize(), QSize(32, 32));
            // actualSize() never gives more than was asked for, but gives less when the icon has
            // only smaller pictures. A 24 pixel picture would come back as 24 by 24 and fail,
            // though iconSize() says 32.
            const QSize drawn = button->icon().actualSize(QSize(32, 32));
            QCOMPARE(drawn, QSize(32, 32));
            QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()),
                     qPrintable(button->text() + QStringLiteral(" is cut")));
        }
        // Keeps the loop from passing over too few buttons, or none. It has to change when a
        // command is added to the toolbar or taken away.
        QCOMPARE(shown, 10);
        // The type of the 3 matters: shifted by 30 it is 3221225472, more than a 32-bit int holds.
        const QString progress = QString::fromStdString(
            shell::ProgressStatusText(CBkRunControl::kRunning, 45, 12345, int64_t{3} << 30));
        QVERIFY(monitor.ProjectList()->columnWidth(3) > monitor.ProjectList()->fontMetrics().horizontalAdvance(progress));
    }

    void dialogsOpenCentredOnTheirOwner() {
        QWidget owner(nullptr, Qt::Window);
        owner.setGeometry(100, 100, 600, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        CZkBkAboutDlg onOwner(&owner);
        gui::PlaceDialog(&onOwner, &owner);
        onOwner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&onOwner));
        // The two pixels, across and down together, allow for rounding: QRect::center() gives
        // whole numbers, so a side from 100 with a width of 600 has its centre at 399 and not
        // 399.5. The check is retried because a window may be moved after it is first exposed.
        QTRY_VERIFY((FrameCentre(&onOwner) - FrameCentre(&owner)).manhattanLength() <= 2);

        // The hidden owner is still handed to PlaceDialog() below, which must then centre on the
        // screen and not on a window nobody can see.
        owner.hide();
        CZkBkAboutDlg onScreen;
        // Forty wide letters, so that the title and not the dialog's contents decides how wide the
        // dialog must be.
        onScreen.setWindowTitle(QString(40, QLatin1Char('W')));
        gui::PlaceDialog(&onScreen, &owner);
        onScreen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&onScreen));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY((FrameCentre(&onScreen) - screen.center()).manhattanLength() <= 2);
        // Wide enough for its title.
        QFont bold = onScreen.font();
        // Measured in bold, as title bars often draw the title, which asks for more room than the
        // dialog's plain font would.
        bold.setBold(true);
        QVERIFY(onScreen.width() > QFontMetrics(bold).horizontalAdvance(onScreen.windowTitle()));
    }

    // "Label:<tab>value" lines become a table: the values line up, and no tab is drawn.
    void resultValuesLineUp() {
        // The text has a line without a tab, a blank line and two lines with one. "Fecha:", a tab
        // and "13/12/26 10:00" must come out as a table row with two cells, the label in the first
        // and the value in the second.
        CZkBkResultMsg* window = ShowResultMessage(
            "Backup Docs", "Terminado.\r\n\r\nFecha:\t13/12/26 10:00\r\nAdvertencias:\t0", nullptr, nullptr, {});
        const QString shown = window->MessageLabel()->text();
        QCOMPARE(window->MessageLabel()->textFormat(), Qt::RichText);
        QVERIFY(!shown.contains(QLatin1Char('\t')));
        // Compares the markup itself, padding included, so a change to how the table is written
        // has to be made here as well.
        QVERIFY(shown.contains(QStringLiteral("<tr><td style=\"padding-right: 12px\">Fecha:</td><td>13/12/26 10:00</td></tr>")));
        QVERIFY(shown.contains(QStringLiteral("<td style=\"padding-right: 12px\">Advertencias:</td><td>0</td>")));
        window->close();
    }

    // A run's notice names every file it left out or stored with a note: the window shows each whole,
    // its lines broken at words ("puede ser" never split), and a long list scrolls inside a window
    // that stays on the screen.
    void resultNamesEveryFileBrokenAtWords() {
        engine::RunOutcome outcome;
        outcome.projectName = "Docs";
        outcome.warningCount = 1;
        outcome.leftOut.Add("No se guarda [/srv/datos/borrador.txt]: cambió desde que se seleccionó (ya no existe)");
        // Sixty long lines, to give the window far more text than it can show at once.
        for (int i = 0; i < 60; ++i)
            outcome.storedWithNote.Add("[/srv/datos/carpeta con un nombre largo/base" + std::to_string(i) +
                                       ".db] cambió mientras se leía: guardado como se leyó, puede ser inconsistente");
        outcome.worstMessage = outcome.leftOut.Texts().front();
        engine::NoticeContext context;
        // A fixed time, so that the notice does not depend on the clock.
        context.now = platform::Time::FromLocal(2026, 12, 13, 10, 0, 0);
        const auto notice = engine::BuildWindowNotice(outcome, {false, true, false}, context);
        // The notice may be empty, so this has to come before it is dereferenced.
        QVERIFY(notice);
        CZkBkResultMsg* window = ShowResultMessage(notice->title, notice->text, nullptr, nullptr, {});
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // each line break the notice made stands where a blank stood: put back, every text is whole
        QString shown = window->MessageLabel()->text();
        QVERIFY(shown.contains(QStringLiteral("<br>")));
        // One blank for each break. "puede<br>ser" becomes "puede ser" again and is found, while a
        // break inside a word, as in "incon<br>sistente", would leave "incon sistente" and fail
        // the search for the whole text.
        shown.replace(QStringLiteral("<br>"), QStringLiteral(" "));
        QVERIFY(shown.contains(QString::fromStdString(outcome.leftOut.Texts().front())));
        for (const std::string& named : outcome.storedWithNote.Texts())
            QVERIFY2(shown.contains(QString::fromStdString(named)), named.c_str());
        const QRect screen = window->screen()->availableGeometry();
        // The frame counts, title bar included. Just the size is compared, not where the window
        // stands.
        QVERIFY(window->frameGeometry().height() <= screen.height());
        QVERIFY(window->frameGeometry().width() <= screen.width());
        window->close();
    }

    // No help pages installed: the first request says so, without a path, and later ones say nothing.
    void missingHelpIsToldOnce() {
        CQuentoMainDlg mainWindow;
        mainWindow.OnCommand(CQuentoMainDlg::kHelpIndex);
        // OnCommand() returns while the box is still open, so the test waits for the box to appear
        // and can send further commands beside it.
        QTRY_COMPARE(ShownBoxes().size(), 1);
        QVERIFY(!ShownBoxes().front()->text().contains(QLatin1Char('/')));
        mainWindow.OnCommand(CQuentoMainDlg::kHelpIndex);
        mainWindow.OnCommand(CQuentoMainDlg::kQuickStart);
        // That no box comes cannot be waited for as an event, so the test gives a late one 50 ms
        // to show up. The first box is still open, hence a count of 1 and not 0 below.
        QTest::qWait(50);
        QCOMPARE(ShownBoxes().size(), 1);
        ShownBoxes().front()->close();
    }

    // The first start opens the monitor and the quick start's page when it is installed; no box
    // says that it is not.
    void firstStartShowsNoHelpBox() {
        testsupport::TempDir dir;
        // An empty home makes this a first start: no backup.log lies in it. `dir` and `home` are
        // declared before the main window, so they outlive it.
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir.Path());
        CQuentoMainDlg mainWindow;
        mainWindow.Start();
        QTRY_VERIFY(mainWindow.Monitor() != nullptr);
        // The monitor is already there. The extra time is for a box that would come after it.
        QTest::qWait(200);
        QVERIFY(ShownBoxes().isEmpty());
        // Ends what Start() began while the home folder still exists.
        mainWindow.Shutdown();
    }
};

QB_QTEST_MAIN(TestWindowLook)
#include "TestWindowLook.moc"
