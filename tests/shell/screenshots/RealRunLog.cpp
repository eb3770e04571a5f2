/*
 * Produces a backup log by running the backupbench program as a child process. RunRealBackup
 * starts one run and waits for it; RealRunLog writes sample files, calls it for a full run, alters
 * the files, calls it for an incremental run and returns the log's text. Both runs share one home,
 * so the second can follow on from the first.
 */
#include "tests/shell/screenshots/RealRunLog.h"

#include <QProcess>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "tests/support/TempDir.h"

namespace screenshots {

namespace {

namespace fs = std::filesystem;

// A sample file, dated `age` ago, so that the next run sees what changed since.
void WriteSample(testsupport::TempDir& dir, const std::string& relative, const std::string& content,
                 std::chrono::minutes age) {
    const std::string path = dir.WriteFile(relative, content);
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

}  // namespace

bool RunRealBackup(const std::string& home, const std::string& root, const char* project, const char* type) {
    QProcess run;
    run.setProgram(QStringLiteral(QB_BACKUPBENCH));
    run.setArguments({"run", "--home", QString::fromStdString(home), "--root", QString::fromStdString(root),
                      "--project", QString::fromUtf8(project), "--type", type});
    // Gives the child an empty input, so a read there ends at once instead of waiting.
    run.setStandardInputFile(QProcess::nullDevice());
    run.start();
    // Also false when the program could not be started. After a timeout, the destructor of
    // QProcess kills the child.
    const bool ended = run.waitForFinished(120000);
    if (ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        return true;
    std::printf("FAILED a %s run of backupbench: %s\n", type, run.readAllStandardError().constData());
    return false;
}

std::string RealRunLog() {
    testsupport::TempDir dir;
    const std::string root = dir / "Documentos";
    WriteSample(dir, "Documentos/informe 2026.odt", std::string(24000, 'i'), std::chrono::minutes(90));
    WriteSample(dir, "Documentos/presupuesto.ods", std::string(9000, 'p'), std::chrono::minutes(80));
    WriteSample(dir, "Documentos/fotos/playa.jpg", std::string(60000, 'j'), std::chrono::minutes(70));
    if (!RunRealBackup(dir / "home", root, "Documentos", "full"))
        return {};
    // Now 26000 bytes instead of 24000 and dated 2 minutes back instead of 90; the spreadsheet and
    // the photo stay untouched.
    WriteSample(dir, "Documentos/informe 2026.odt", std::string(26000, 'I'), std::chrono::minutes(2));
    WriteSample(dir, "Documentos/notas.txt", "Llamar a la gestoría", std::chrono::minutes(1));
    if (!RunRealBackup(dir / "home", root, "Documentos", "incremental"))
        return {};
    return dir.ReadFile("home/backup.log");
}

}  // namespace screenshots
