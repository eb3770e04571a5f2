// Pictures of the program's windows, filled with sample projects and texts, as PNG files in the
// folder given as the first argument.
//   qb_render_windows FOLDER            each window drawn offscreen by itself (no display needed)
//   qb_render_windows FOLDER --clipped  the same, failing where a window cuts a text of its own
//                                       (run as a test)
//   qb_render_windows FOLDER --desktop  the running program on a desktop of its own (a virtual X
//                                       server with a window manager and a tray): the windows as a
//                                       user sees them, with their frames, titles and places
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/widgets/CToolTipDialog.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/StringResources.h"
#include "gui/widgets/FilePropertiesDialog.h"
#include "gui/widgets/WindowLayout.h"
#include "gui/discs/CDVDBurnDialog.h"
#include "gui/discs/CDVDClearDriveDialog.h"
#include "gui/discs/CZkClearDriveDialog.h"
#include "shell/CManualBackupDialog.h"
#include "shell/CProjectNameDialog.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkAboutDlg.h"
#include "shell/CZkBkErrorWarnDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CZkBkResultMsg.h"
#include "shell/CommandWord.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/shell/screenshots/DesktopShots.h"
#include "tests/shell/screenshots/EditorPageShots.h"
#include "tests/shell/screenshots/FolderPageShots.h"
#include "tests/shell/screenshots/WizardShots.h"
#include "shell/CZkLogSelectDlg.h"
#include "shell/LogView.h"
#include "tests/shell/screenshots/ArchiveWindowShots.h"
#include "tests/shell/screenshots/DiskReadShots.h"
#include "tests/shell/screenshots/ZipWindowShots.h"
#include "tests/shell/screenshots/EditorShots.h"
#include "tests/shell/screenshots/OffscreenShots.h"
#include "tests/shell/screenshots/RealRunLog.h"
#include "tests/support/FakeDiscRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDesktop.h"

namespace {

using screenshots::RenderWindow;
using screenshots::ShownTip;
const auto Render = RenderWindow;

// The message box the program shows last (the newest top-level box that is shown).
QMessageBox* ShownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

bool Fail(const char* what) {
    std::printf("FAILED %s\n", what);
    return false;
}

int RenderOffscreen(const QString& folder) {
    testsupport::TempDir dir;
    bool ok = true;

    testsupport::ProjectsFixture fixture(dir.Path());
    fixture.errors.Add(2);
    ok &= fixture.Add("Documentos", "Carpeta de documentos");
    ok &= fixture.Add("Correo", "Buzones de correo");
    CBkProjectManager& manager = *fixture.manager;
    manager.GetRunControls()[1]->SetState(CBkRunControl::kFailed, 0);

    CQuentoMainDlg mainWindow;
    ok &= Render(&mainWindow, folder, "main-window");

    CZkBkMonitorDlg::Context context;
    context.services = engine::ProgramServices({.manager = &manager, .errorCounter = &fixture.errors});
    auto* monitor = new CZkBkMonitorDlg(context);
    monitor->OnErrorCount();
    ok &= Render(monitor, folder, "task-monitor");

    // The question the monitor's "Restaurar" asks with a project chosen, its buttons naming both
    // routes; drawn and answered "Cancelar" from within its own loop.
    bool restoreAsked = false;
    QTimer::singleShot(0, [&] {
        if (QMessageBox* box = ShownBox()) {
            ok &= Render(box, folder, "restore-question");
            restoreAsked = true;
            box->button(QMessageBox::Cancel)->click();
        }
    });
    monitor->FindCommand(CZkBkMonitorDlg::kRestore)->trigger();
    if (!restoreAsked)
        ok &= Fail("no restore question");

    CManualBackupDialog manual(*manager.GetRunControls()[0]->GetProject());
    ok &= Render(&manual, folder, "manual-backup");

    CProjectNameDialog naming(QStringLiteral("New project 1"));
    gui::PlaceDialog(&naming, nullptr);
    ok &= Render(&naming, folder, "project-name");

    CZkBkResultMsg* result = ShowResultMessage("Backup Documentos - Completado", screenshots::SampleResultText(),
                                               nullptr, nullptr, {});
    ok &= Render(result, folder, "result-message");

    CZkBkErrorWarnDlg warning(2, {});
    ok &= Render(&warning, folder, "error-warning");

    CZkBkAboutDlg about;
    ok &= Render(&about, folder, "about");

    // The question a second manual start asks.
    mainWindow.OnCommandWord(shell::kManualStartWord);
    QApplication::processEvents();
    if (QMessageBox* box = ShownBox()) {
        ok &= Render(box, folder, "manual-start-question");
        box->close();
    } else {
        ok &= Fail("no manual-start question");
    }

    auto* properties = new gui::FilePropertiesDialog(QFileInfo(QString::fromStdString(dir.Path() + "/backup.log")), nullptr);
    ok &= Render(properties, folder, "file-properties");
    properties->close();

    // A dialog whose control shows the tip of its id's string, with the tip open over it.
    gui::SetStringResource(32778, "Iniciar Proyecto\nIniciar");
    CToolTipDialog tips;
    tips.setWindowTitle(QStringLiteral("Corvane"));
    auto* start = new QPushButton(QStringLiteral("Iniciar"), &tips);
    gui::SetControlId(start, 32778);
    auto* tipsLayout = new QVBoxLayout(&tips);
    tipsLayout->addWidget(start);
    tipsLayout->addSpacing(40);
    ok &= Render(&tips, folder, "tooltip-dialog");
    QHelpEvent help(QEvent::ToolTip, start->geometry().center(), tips.mapToGlobal(start->geometry().center()));
    QApplication::sendEvent(&tips, &help);
    QApplication::processEvents();
    if (QWidget* tip = ShownTip())
        ok &= Render(tip, folder, "tooltip-dialog-tip");
    else
        ok &= Fail("no tooltip over the dialog's control");

    // The disc windows start their work as they show: a stand-in writer holds it where it began.
    auto recorder = std::make_shared<testsupport::FakeDiscRecorder>();
    engine::BurnDiscRequest burn;
    burn.recorder = recorder;
    burn.title = "Backup Documentos - disco 1";
    burn.parts.push_back({dir.Path() + "/backup.log", "Documentos.zip"});
    CDVDBurnDialog burnDialog(burn);
    ok &= Render(&burnDialog, folder, "disc-burn");

    engine::EraseDiscRequest erase;
    erase.drive = "/dev/sr0";
    erase.recorder = recorder;
    CDVDClearDriveDialog eraseDialog(erase);
    ok &= Render(&eraseDialog, folder, "disc-erase");

    engine::ClearDriveRequest clear;
    clear.root = "/media/usb";
    CZkClearDriveDialog clearDialog(clear);
    ok &= Render(&clearDialog, folder, "drive-clear");

    // The log viewer on the log of two real runs, and its selection dialog.
    const std::string runLog = screenshots::RealRunLog();
    if (runLog.empty())
        ok &= Fail("no log of a real run");
    const std::string log = dir.WriteFile("viewer.log", runLog);
    auto* viewer = new LogView([] { return std::vector<std::string>{"Documentos", "Correo"}; }, {});
    viewer->SetLogFile(log, nullptr);
    const QDeadlineTimer deadline(10000);
    while (!viewer->Status()->text().startsWith(QStringLiteral("Found")) && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ok &= Render(viewer, folder, "log-viewer");
    CZkLogSelectDlg select(viewer->Selection(), {"Documentos", "Correo"}, nullptr);
    ok &= Render(&select, folder, "log-select");
    select.close();
    viewer->close();

    ok &= screenshots::RenderZipWindows(folder);
    ok &= screenshots::RenderEditorPages(folder);
    ok &= screenshots::RenderEditorWindows(folder);
    ok &= screenshots::RenderArchiveWindows(folder);
    ok &= screenshots::ShootDiskReadWindows(
        nullptr, [&folder](QWidget* window, const char* name) { return Render(window, folder, name); },
        [&folder](QWidget* window, const char* name) { return screenshots::RenderWindowWithTip(window, folder, name); });
    ok &= screenshots::RenderFolderPages(folder);
    ok &= screenshots::RenderWizardPages(folder);

    monitor->close();
    result->close();
    QApplication::processEvents();
    recorder->EndJob();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool desktopMode = argc > 2 && std::strcmp(argv[2], "--desktop") == 0;
    std::unique_ptr<testsupport::XDesktop> desktop;
    if (desktopMode) {
        desktop = std::make_unique<testsupport::XDesktop>(true);
        if (!desktop->Started()) {
            std::fprintf(stderr, "No desktop for the screenshots: %s\n", desktop->Failure().toLocal8Bit().constData());
            return 2;
        }
        desktop->UseForQt();
    } else {
        // A test may give the offscreen platform screens of its own.
        if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        screenshots::CheckClippedTexts(argc > 2 && std::strcmp(argv[2], "--clipped") == 0);
    }
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);
    if (desktopMode) {
        const int program = screenshots::ShootDesktop(folder);
        const bool pages = screenshots::ShootEditorPages(folder);
        const bool editorKinds = screenshots::ShootProjectPageKinds(folder, screenshots::ShowAndShootWindow);
        const bool wizard = screenshots::ShootWizardPages(folder);
        return screenshots::ShootFolderPages(folder) && pages && editorKinds && wizard ? program : 1;
    }
    const int windows = RenderOffscreen(folder);
    return screenshots::RenderSettingsWindows(folder) == 0 ? windows : 1;
}
