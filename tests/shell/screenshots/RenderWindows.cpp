// Renders each window of the program, filled with sample projects and texts, into a PNG file of the
// folder given as the first argument. Runs on the offscreen platform: nothing shows on a display.
#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CManualBackupDialog.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkAboutDlg.h"
#include "shell/CZkBkErrorWarnDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CZkBkResultMsg.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/support/TempDir.h"

namespace {

bool Render(QWidget* window, const QString& folder, const char* name) {
    window->show();
    QApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);
    testsupport::TempDir dir;
    bool ok = true;

    testsupport::ProjectsFixture fixture(dir.Path());
    fixture.errors.Add(2);
    ok &= fixture.Add("Documentos", "Carpeta de documentos");
    ok &= fixture.Add("Correo", "Buzones de correo");
    CBkProjectManager& manager = *fixture.manager;
    CZkErrorCounter& errors = fixture.errors;
    manager.GetRunControls()[1]->SetState(CBkRunControl::kFailed, 0);

    CQuentoMainDlg mainWindow;
    ok &= Render(&mainWindow, folder, "main-window");

    CZkBkMonitorDlg::Context context;
    context.manager = &manager;
    context.errorCounter = &errors;
    auto* monitor = new CZkBkMonitorDlg(context);
    monitor->OnErrorCount();
    ok &= Render(monitor, folder, "task-monitor");

    CManualBackupDialog manual(manager.GetRunControls()[0]->GetProject());
    manual.OnInitDialog();
    ok &= Render(&manual, folder, "manual-backup");

    CZkBkResultMsg* result = ShowResultMessage("Backup Documentos - Completado",
                                               "El proyecto Documentos terminó sin errores.\n152 archivos, 34 MB",
                                               nullptr, nullptr, {});
    ok &= Render(result, folder, "result-message");

    CZkBkErrorWarnDlg warning;
    warning.m_nErrorCount = 2;
    warning.SetErrorCount();
    ok &= Render(&warning, folder, "error-warning");

    CZkBkAboutDlg about;
    ok &= Render(&about, folder, "about");

    monitor->close();
    result->close();
    QApplication::processEvents();
    return ok ? 0 : 1;
}
