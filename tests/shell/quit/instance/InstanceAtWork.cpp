// The program's running instance at work, for the tests that end it from outside
// (TestEndsFromOutside.cpp): made as the program's start makes it (its instance lock, its program
// home, its main window, its routes to the quit), with one job under way, "restore" files coming
// back in the restore window or "extract" an archive's files written by the ZIP viewer. The job's
// reads of the archive after the first ones are slowed (a slow disk), so that it is still at work
// when the test ends the program. It prints "under way" once the job works, then runs until it is
// ended; its end is the program's own.
//     qb_instance_at_work restore|extract FOLDER    (FOLDER holds everything it makes)
#include <QApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/program/ProgramHomeLock.h"
#include "platform/core/Places.h"
#include "platform/zip/ArchiveObject.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipProgressDialog.h"
#include "restore/zipview/ZipRecordModel.h"
#include "shell/CQuentoBackupApp.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/InstanceChannel.h"
#include "shell/QuitRoutes.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/restore/zipview/jobs/ZipJobWindowTest.h"
#include "tests/shell/quit/RestoreUnderWay.h"
#include "tests/support/EnvGuard.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
// The reads of the archive that go at full speed; each one after them takes this long.
constexpr int kFreeReads = 200;
constexpr std::chrono::milliseconds kSlowRead{20};

void SayUnderWay() {
    std::printf("under way\n");
    std::fflush(stdout);
}

// Every data file in one archive, as the ZIP viewer lists them.
std::string WriteArchive(const fs::path& dir) {
    std::vector<ziptest::Entry> entries;
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file)
            entries.push_back({"d" + std::to_string(folder) + "/f" + std::to_string(file) + ".txt", quittest::FileText(folder, file)});
    const std::string archive = (dir / "archive.zip").string();
    fs::create_directories(dir / "scratch");
    ziptest::WriteOurArchive(archive, entries, (dir / "scratch").string());
    return archive;
}

// The ZIP viewer on the archive, extracting every file into "<dir>/extracted".
void StartExtract(const fs::path& dir, const std::string& archive) {
    CZkBkZipViewer* viewer = OpenZipViewer(archive, nullptr);
    auto reads = std::make_shared<std::atomic<int>>(0);
    platform::ArchiveSetArchiveReadHook([reads](const std::string&) {
        if (++*reads > kFreeReads)
            std::this_thread::sleep_for(kSlowRead);
    });
    fs::create_directories(dir / "extracted");
    engine::ZipExtractOptions& options = viewer->Options();
    options.path = (dir / "extracted").string() + "/";
    options.mode = 0;
    options.folders = true;
    options.overwrite = true;
    ziptest::AcceptExtractDialog();
    QTimer::singleShot(0, viewer, &CZkBkZipViewer::OnExtract);
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, reads] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<restore::ZipProgressDialog*>(window) && window->isVisible() && *reads > kFreeReads) {
                watch->stop();
                SayUnderWay();
                return;
            }
        }
    });
    watch->start(10);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "restore" && std::string(argv[1]) != "extract")) {
        std::fprintf(stderr, "usage: qb_instance_at_work restore|extract FOLDER\n");
        return 2;
    }
    const bool restoring = std::string(argv[1]) == "restore";
    const fs::path dir = argv[2];
    testsupport::EnvGuard env;
    quittest::RestoreUnderWay restore(dir, env, kFolders, kFilesPerFolder);
    const std::string archive = restoring ? std::string() : WriteArchive(dir);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    CQuentoMainDlg* window = nullptr;
    shell::InstanceServer server([&window](const std::string& word) {
        return window && window->OnCommandWord(word) ? shell::WordAnswer::Taken : shell::WordAnswer::Unknown;
    });
    engine::ProgramHomeLock homeLock(platform::ProgramHome());
    if (!server.TakeInstanceLock() || !homeLock.Take()) {
        std::fprintf(stderr, "the instance's locks are held\n");
        return 2;
    }
    CQuentoMainDlg main;
    window = &main;
    if (!main.Start([&server] { server.Listen(); }))
        return 2;
    std::unique_ptr<shell::QuitRoutes> routes = CQuentoBackupApp::RouteQuits(main, server, &homeLock);
    if (restoring) {
        if (!restore.BackUp(main)) {
            std::fprintf(stderr, "the backup to restore from did not come\n");
            return 2;
        }
        restore.Start(main, kFreeReads, {}, kSlowRead, SayUnderWay);
    } else {
        StartExtract(dir, archive);
    }
    const int status = QApplication::exec();
    restore.Stop();
    CQuentoBackupApp::EndInstance(main, server, &homeLock);
    window = nullptr;
    routes.reset();
    return status;
}
