#include "tests/shell/screenshots/DesktopShots.h"
#include "tests/shell/screenshots/DiskReadShots.h"
#include "tests/shell/screenshots/FirstRestoreShots.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/notices/CBkResultMsgItem.h"
#include "engine/notices/WindowNotice.h"
#include "engine/program/ProgramHomeLock.h"
#include "gui/widgets/CTabPageCtrl.h"
#include "platform/core/Time.h"
#include "restore/dialogs/CZkBkPasswordDlg.h"
#include "restore/zipview/CZkBkZipBrowser.h"
#include "restore/zipview/CZkBkZipExtractDlg.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipRecordList.h"
#include "restore/zipview/ZipRecordModel.h"
#include "restore/archives/CZkBkSaveToDiskDlg.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/LogView.h"
#include "shell/CZkBkErrorWarnDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CZkBkResultMsg.h"
#include "shell/CommandWord.h"
#include "shell/HomeHeldNotice.h"
#include "shell/settings/CConfigDialog.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/shell/screenshots/OffscreenShots.h"
#include "tests/shell/screenshots/RealRunLog.h"
#include "tests/shell/screenshots/ZipWindowShots.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace screenshots {

namespace {

constexpr int kWaitMs = 10000;

// Handles events until `done` holds or the time is up.
bool Await(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(kWaitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

// Lets the window manager and the windows finish drawing before a picture is taken.
void Settle() {
    const QDeadlineTimer deadline(400);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool Save(const QPixmap& picture, const QString& folder, const char* name) {
    const QString path = folder + QStringLiteral("/desktop-") + QLatin1String(name) + QStringLiteral(".png");
    const bool saved = !picture.isNull() && picture.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return saved;
}

}  // namespace

// The window with its frame and a little of the desktop around it, as the screen shows it. The
// frame is asked of the window system each time: a widget learns its frame only from a move, and a
// window the manager frames where it asked to be is never moved.
bool ShootWindow(QWidget* window, const QString& folder, const char* name) {
    const auto frame = [window] { return window->windowHandle() ? window->windowHandle()->frameGeometry() : QRect(); };
    if (!window || !Await([window] {
            return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed() &&
                   !window->windowHandle()->frameMargins().isNull();
        })) {
        std::printf("FAILED %s: the window did not show with a frame\n", name);
        if (window)
            std::printf("  visible %d frame %d,%d %dx%d client %d,%d\n", window->isVisible(), frame().x(), frame().y(),
                        frame().width(), frame().height(), window->geometry().x(), window->geometry().y());
        return false;
    }
    Settle();
    const QRect area = frame().adjusted(-12, -12, 12, 12);
    return Save(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
                folder, name);
}

bool ShowAndShootWindow(QWidget* window, const QString& folder, const char* name) {
    if (window)
        window->show();
    return ShootWindow(window, folder, name);
}

bool ShootWindowWithTip(QWidget* window, const QString& folder, const char* name) {
    const QWidget* tip = ShownTip();
    if (!window || !window->windowHandle() || !tip) {
        std::printf("FAILED %s: no window with a tool tip shown\n", name);
        return false;
    }
    Settle();
    const QRect area = window->windowHandle()->frameGeometry().united(tip->geometry()).adjusted(-12, -12, 12, 12);
    return Save(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
                folder, name);
}

namespace {

bool ShootScreen(const QString& folder, const char* name) {
    Settle();
    return Save(QGuiApplication::primaryScreen()->grabWindow(0), folder, name);
}

// Runs `open`, which shows a modal window and returns once it is closed. From within the window's
// own loop each step of `shots` runs and its picture is taken; the window is closed after the last.
using ModalShot = std::pair<const char*, std::function<void(QWidget*)>>;
bool ShootModal(const QString& folder, const std::function<void()>& open, const std::vector<ModalShot>& shots) {
    bool ok = true;
    QTimer::singleShot(0, [&ok, &folder, &shots] {
        ok &= Await([] { return QApplication::activeModalWidget() != nullptr; });
        QWidget* window = QApplication::activeModalWidget();
        for (const auto& [name, step] : shots) {
            if (window && step)
                step(window);
            ok &= ShootWindow(window, folder, name);
        }
        if (window)
            window->close();
    });
    open();
    return ok;
}

// The password question an extraction asks, as the window manager shows it: it must hold the
// keyboard as it opens. Says where the keyboard is and shoots the question.
bool ShootJobPassword(const std::string& archive, const std::string& target, QWidget* owner, const QString& folder) {
    std::filesystem::create_directories(target);
    CZkBkZipViewer* viewer = OpenZipViewer(archive, owner);
    bool ok = true;
    QTimer::singleShot(0, [&] {
        ok &= Await([] { return qobject_cast<CZkBkZipExtractDlg*>(QApplication::activeModalWidget()) != nullptr; });
        QWidget* extract = QApplication::activeModalWidget();
        if (!extract) return;
        extract->findChild<QLineEdit*>()->setText(QString::fromStdString(target));
        for (QRadioButton* radio : extract->findChildren<QRadioButton*>())
            if (radio->text() == QStringLiteral("Todos los Archivos")) radio->setChecked(true);
        // The job runs once the extract dialog has gone; its question opens over the progress window.
        QTimer::singleShot(0, [&] {
            ok &= Await([] { return qobject_cast<CZkBkPasswordDlg*>(QApplication::activeModalWidget()) != nullptr; });
            auto* question = qobject_cast<CZkBkPasswordDlg*>(QApplication::activeModalWidget());
            if (!question) return;
            Settle();
            QWidget* keyboard = QApplication::focusWidget();
            const bool held = question->isActiveWindow() && keyboard && keyboard->window() == question &&
                              qobject_cast<QLineEdit*>(keyboard);
            std::printf("%s the password question of a job: %s, keyboard in %s\n", held ? "ok" : "FAILED",
                        question->isActiveWindow() ? "active" : "not active",
                        keyboard ? keyboard->metaObject()->className() : "nothing");
            ok &= held;
            ok &= ShootWindow(question, folder, "zip-password-from-job");
            question->reject();
        });
        for (QPushButton* button : extract->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK")) button->click();
    });
    viewer->OnExtract();
    viewer->close();
    return ok;
}

QWidget* ShownDesktopBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

}  // namespace

std::string SampleResultText() {
    // A run's notice as the run makes it: a file gone, two stored with a note, and one stored as read.
    engine::RunOutcome outcome;
    outcome.projectName = "Documentos";
    outcome.warningCount = 2;
    const std::string folder = "/home/ana/Documentos/Presupuestos del año 2026/";
    outcome.leftOut.Add("No se guarda [" + folder + "borrador.txt]: cambió desde que se seleccionó (ya no existe)");
    outcome.storedWithNote.Add("[" + folder + "informe trimestral.odt] fue reemplazado mientras se hacía la copia: se "
                               "guardó el más nuevo");
    outcome.storedWithNote.Add("[/home/ana/.local/share/contactos/base.db] cambió mientras se leía: guardado como se "
                               "leyó, puede ser inconsistente");
    outcome.worstMessage = outcome.storedWithNote.Texts().back();
    engine::NoticeContext context;
    context.now = platform::Time::FromLocal(2026, 12, 13, 10, 0, 0);
    return engine::BuildWindowNotice(outcome, {false, true, false}, context)->text;
}

int ShootDesktop(const QString& folder) {
    testsupport::TempDir home;
    {
        // Two projects and two counted errors; the configuration warns at every start.
        testsupport::ProjectsFixture fixture(home.Path());
        if (!fixture.Add("Documentos", "Carpeta de documentos") || !fixture.Add("Correo", "Buzones de correo"))
            return 1;
        fixture.errors.Add(2);
        fixture.config.iErrorMsg = projects::ErrorWarningMode::EveryStart;
        fixture.config.BackupFolder = home / "Backup/";  // the archive manager's archives lie there
        fixture.config.Save();
    }
    // Two archives of a project in the backup folder for the archive manager.
    std::filesystem::create_directories(home / "Backup/Documentos");
    for (const char* name : {"Documentos_m12-05-2026_21#00#00.zip", "Documentos_m12-12-2026_21#00#00.zip"})
        ziptest::WriteOurArchive(home / (std::string("Backup/Documentos/") + name), {{"informe.odt", std::string(90000, 'i')}},
                                 home / "src");
    // The log of two real runs for the viewer; the program adds its own lines as it starts.
    const std::string runLog = RealRunLog();
    if (runLog.empty())
        return 1;
    home.WriteFile("backup.log", runLog);
    // A project made without a description by a real run, whose archive the first restore reads.
    testsupport::TempDir photos;
    photos.WriteFile("Fotos/playa.jpg", std::string(60000, 'j'));
    photos.WriteFile("Fotos/montaña/cumbre.jpg", std::string(40000, 'm'));
    if (!RunRealBackup(home.Path(), photos / "Fotos", "Fotos", "full"))
        return 1;
    std::string photosArchive;
    for (const auto& file : std::filesystem::directory_iterator(home / "Backup/Fotos"))
        if (file.path().extension() == ".zip")
            photosArchive = file.path().string();
    std::filesystem::create_directories(photos / "Restaurado");
    testsupport::EnvGuard homeVariable("QUENTOBACKUP_HOME", home.Path());
    if (!Await([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
        std::printf("no tray: the program shows its monitor instead\n");

    bool ok = true;
    // A start from the desktop's menu on a home another program holds: no terminal shows its line.
    {
        const std::unique_ptr<QMessageBox> held(
            shell::MakeHomeHeldBox(engine::HomeHeldText(home.Path(), platform::LockHolder{"mesa-de-ana", 4242})));
        ok &= ShowAndShootWindow(held.get(), folder, "home-held");
    }

    CQuentoMainDlg program;
    program.Start();

    // The error warning comes about a second after the start.
    ok &= Await([&program] { return program.ErrorWarning() && program.ErrorWarning()->isVisible(); });
    ok &= ShootWindow(program.ErrorWarning(), folder, "error-warning");
    program.ErrorWarning()->close();

    program.OnCommand(CQuentoMainDlg::kShowMonitor);
    ok &= ShootWindow(program.Monitor(), folder, "task-monitor");

    // The archive manager is modal over the monitor: it is shot and closed from within its own loop.
    QTimer::singleShot(0, [&ok, &folder] {
        ok &= Await([] { return qobject_cast<CZkBkSaveToDiskDlg*>(QApplication::activeModalWidget()) != nullptr; });
        auto* manager = qobject_cast<CZkBkSaveToDiskDlg*>(QApplication::activeModalWidget());
        if (manager) {
            manager->ShowNewCheck()->click();  // the saved archives too
            manager->Tree()->expandAll();
        }
        ok &= ShootWindow(manager, folder, "archive-manager");
        if (manager)
            manager->reject();
    });
    if (program.Monitor())
        program.Monitor()->OnManageArchives();

    if (QSystemTrayIcon* tray = program.TrayIcon()) {
        const QRect icon = tray->geometry();
        tray->contextMenu()->popup(icon.topLeft() - QPoint(0, tray->contextMenu()->sizeHint().height()));
        ok &= Await([tray] { return tray->contextMenu()->isVisible(); });
        ok &= ShootScreen(folder, "screen-with-tray-menu");
        tray->contextMenu()->close();
    } else {
        std::printf("FAILED no tray icon\n");
        ok = false;
    }

    auto result = std::make_unique<CBkResultMsgItem>();
    result->title = "QuentoBackup: copia de seguridad del proyecto Documentos finalizada";
    result->text = SampleResultText();
    result->time = platform::Time::Now() - 3600;
    program.OnShowResultMessage(std::move(result));
    CZkBkResultMsg* resultWindow = nullptr;
    Await([&resultWindow] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<CZkBkResultMsg*>(widget); window && window->isVisible())
                resultWindow = window;
        }
        return resultWindow != nullptr;
    });
    ok &= ShootWindow(resultWindow, folder, "result-message");
    ok &= ShootScreen(folder, "screen");
    // "Ver Backup Log" opens the viewer on the program's backup log from the run's time.
    if (resultWindow && resultWindow->ViewLogButton())
        resultWindow->ViewLogButton()->click();
    ok &= Await([&program] { return program.LogViewer() && program.LogViewer()->isVisible(); });
    ok &= ShootWindow(program.LogViewer(), folder, "log-viewer");
    if (program.LogViewer())
        program.LogViewer()->close();

    ok &= ShootModal(folder, [&program] { program.OnCommand(CQuentoMainDlg::kAbout); }, {{"about", nullptr}});

    const auto showPage = [](int page) {
        return [page](QWidget* window) {
            if (auto* sheet = qobject_cast<CConfigDialog*>(window))
                sheet->Tabs()->SelectPage(page);
        };
    };
    ok &= ShootModal(folder, [&program] { program.OnCommand(CQuentoMainDlg::kConfiguration); },
                     {{"settings", showPage(0)}, {"settings-drives", showPage(4)}});

    // The archive windows over the monitor, on an archive and on a chain whose oldest is gone.
    testsupport::TempDir archives;
    CZkBkZipViewer* viewer = OpenZipViewer(WriteSampleArchive(archives), program.Monitor());
    viewer->List()->selectRow(4);
    viewer->List()->selectionModel()->select(viewer->Model()->index(1, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ok &= ShootWindow(viewer, folder, "zip-viewer");
    viewer->SortBy(engine::ZipSortKey::Name);
    ok &= ShootWindow(viewer, folder, "zip-viewer-sorted");
    viewer->close();
    CZkBkZipBrowser* browser = OpenZipBrowser(WriteSampleChain(archives), nullptr, program.Monitor());
    ok &= ShootWindow(browser, folder, "zip-browser");
    browser->close();
    ok &= ShootJobPassword(WriteLockedArchive(archives), archives / "out", program.Monitor(), folder);

    // The project editor, opened by the monitor's "Editar Propiedades" on the selected project.
    ok &= ShootModal(folder, [&program] { program.Monitor()->OnEditProject(); }, {{"project-editor", nullptr}});

    // The restore window and its dialogs over the monitor.
    ok &= ShootDiskReadWindows(
        program.Monitor(),
        [&folder](QWidget* window, const char* name) { return ShowAndShootWindow(window, folder, name); },
        [&folder](QWidget* window, const char* name) { return ShootWindowWithTip(window, folder, name); });

    // A first restore from the monitor, as a person meets it.
    ok &= ShootFirstRestore(program.Monitor(), "Fotos", photosArchive, photos / "Restaurado/",
                            [&folder](QWidget* window, const char* name) { return ShootWindow(window, folder, name); });

    program.OnCommandWord(shell::kManualStartWord);
    ok &= Await([] { return ShownDesktopBox() != nullptr; });
    QWidget* question = ShownDesktopBox();
    ok &= ShootWindow(question, folder, "manual-start-question");
    if (question)
        question->close();

    program.Shutdown();
    return ok ? 0 : 1;
}

}  // namespace screenshots
