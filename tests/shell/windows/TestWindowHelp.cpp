// Every window with a help page opens it from the window: with F1 anywhere in it and with its
// "Ayuda" button. The opener is a stand-in that records the page (tests/support/OpenerStandIn.h).

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "editor/window/CBkProjectDlg.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/HelpPages.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "shell/LogView.h"
#include "shell/settings/CConfigDialog.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

using MakeWindow = std::function<std::unique_ptr<QWidget>(const testsupport::TempDir&)>;

// One row of the test. `name` becomes the row's name in QtTest, `page` is the file under help/
// that the opener must be handed, and `make` builds the window in that row's own folder.
struct WindowWithHelp {
    const char* name;
    const char* page;
    // A function and not a ready window: kWindows is filled before main() runs, when there is no
    // QApplication yet, and a QWidget cannot be made without one.
    MakeWindow make;
};

// What the windows work on, in the test's folder.
struct Home {
    // Both paths lie under home/, the folder the test sets as QUENTOBACKUP_HOME.
    explicit Home(const testsupport::TempDir& dir)
        : config(dir / "home/QuentoBackup.ini"), project(dir / "home/Projects/Documentos") {
        config.bEnableAutoDetectDrives = 0;
    }
    CZkBkConfig config;
    CBkProject project;
};

// What a window works on, kept by a base made before the window and gone after it.
struct HomeHolder {
    std::unique_ptr<Home> home;
};

// Bases are built in the order written and destroyed in reverse, so HomeHolder has to stay before
// Window. The other way round, the window's destructor would run after its config and project were
// gone.
template <class Window>
class Owned : private HomeHolder, public Window {
public:
    template <class... Args>
    Owned(std::unique_ptr<Home> home, Args&&... args)
        : HomeHolder{std::move(home)}, Window(std::forward<Args>(args)...) {}
};

// A new window with help needs just a row here: helpByKeyAndButton_data() makes one test row from
// each entry.
const WindowWithHelp kWindows[] = {
    {"wizard", "wizard.html",
     [](const testsupport::TempDir& dir) -> std::unique_ptr<QWidget> {
         auto home = std::make_unique<Home>(dir);
         // `h` names the object on the heap, which stays where it is when the pointer to it moves
         // into Owned, so the references handed to the window remain good.
         Home& h = *home;
         return std::make_unique<Owned<CBkProjectWizard>>(std::move(home), h.project, h.config, nullptr);
     }},
    {"editor", "creating-project.html",
     [](const testsupport::TempDir& dir) -> std::unique_ptr<QWidget> {
         auto home = std::make_unique<Home>(dir);
         Home& h = *home;
         return std::make_unique<Owned<CBkProjectDlg>>(std::move(home), h.project, nullptr);
     }},
    {"restore", "restore.html",
     [](const testsupport::TempDir& dir) -> std::unique_ptr<QWidget> {
         restore::DiskReadRequest request;
         // The file holds the three letters "zip" and is no real archive: enough for a window that
         // is opened for its help, not for reading files back.
         request.archive = std::make_shared<CBkArchiveRecord>(
             ArchiveRecordKind::Archive, nullptr,
             dir.WriteFile("home/Backup/Documentos/Documentos_20261213_100000_F.zip", "zip"));
         return std::make_unique<CZkBkDiskRead>(request, nullptr);
     }},
    {"log viewer", "log-viewer.html",
     [](const testsupport::TempDir&) -> std::unique_ptr<QWidget> { return std::make_unique<LogView>(LogView::ProjectNames{}, std::function<void()>{}); }},
    {"settings", "settings.html",
     [](const testsupport::TempDir& dir) -> std::unique_ptr<QWidget> {
         auto home = std::make_unique<Home>(dir);
         StartupPlaces places;
         // Each folder lies in the test's own folder, so the dialog is not pointed at the user's
         // real autostart, menu or desktop.
         places.startup = {dir / "autostart", dir / "xdg-autostart"};
         places.menu = {dir / "applications", dir / "shared-applications"};
         places.desktop = {dir / "Escritorio", dir / "Escritorio"};
         places.program = "/usr/bin/true";
         CZkBkConfig* config = &home->config;
         return std::make_unique<Owned<CConfigDialog>>(std::move(home), QStringLiteral("Configurar Corvane"), config,
                                                       QIcon(), nullptr, 0, places);
     }},
};

// Finds the button by its control id and not by its caption, so that the test's check of the
// caption can fail by itself. Null when no button below the window, at whatever depth, has the id.
QPushButton* HelpButton(QWidget* window) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (gui::GetControlId(button) == 9)
            return button;
    return nullptr;
}

}  // namespace

class TestWindowHelp : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after every row, a failed one too, so an opener of one row does not run on
    // into the next.
    void cleanup() {
        // the openers started are done with: one still running at the end is left behind (a leak)
        QTRY_COMPARE(gui::OpenersRunning(), 0);
    }

    void helpByKeyAndButton_data() {
        // The column holds an index into kWindows, so no type of this file has to be made known to
        // QMetaType.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < std::size(kWindows); ++i)
            QTest::newRow(kWindows[i].name) << static_cast<int>(i);
    }
    void helpByKeyAndButton() {
        QFETCH(int, index);
        const WindowWithHelp& shape = kWindows[index];
        testsupport::TempDir dir;
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", dir / "home");
        // With the index there as well, a window that opened it instead of its own page would show
        // up as a different path in the comparison.
        for (const char* page : {"index.html", shape.page})
            dir.WriteFile(std::string("help/") + page, "<html><title>help</title></html>");
        gui::SetHelpFolder(QString::fromStdString(dir / "help"));
        testsupport::OpenerStandIn opener;
        const QString page = QString::fromStdString(dir / "help/") + shape.page;

        std::unique_ptr<QWidget> window = shape.make(dir);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The key goes to the child that has the focus, as a user's would, so the window has to
        // answer F1 pressed in its controls. The window itself takes it when nothing has the
        // focus.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(focus, Qt::Key_F1);
        QTRY_COMPARE(opener.Opened(), QStringList({page}));

        QPushButton* button = HelpButton(window.get());
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Ayuda"));
        QVERIFY(button->isVisible());
        button->click();
        // The list keeps the page from F1, so it has to hold exactly two entries now. A key press
        // that opened the page twice would make three and fail here.
        QTRY_COMPARE(opener.Opened(), QStringList({page, page}));
        window->close();
        // The help folder is set for the whole process, while `dir` goes at the end of this row:
        // the setting must not outlive it.
        gui::SetHelpFolder({});
    }
};

QB_QTEST_MAIN(TestWindowHelp)
#include "TestWindowHelp.moc"
