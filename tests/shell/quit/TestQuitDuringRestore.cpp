// The launcher's "/Quit" while the restore window brings back many files: the program ends at once
// (every window closes, the restore stops), the launcher says it ended, and every file the restore
// left is whole.
#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/zip/ArchiveObject.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CBkScheduleItem.h"
#include "projects/tasks/CBkProjectManager.h"
#include "restore/dialogs/CZkBkRootFoldersDlg.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "shell/CQuentoBackupApp.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CommandWord.h"
#include "shell/InstanceChannel.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 250;
constexpr int kRunWaitMs = 600000;

std::string FileText(int folder, int file) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "folder " + std::to_string(folder) + " file " + std::to_string(file) + "\n";
    return text;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class TestQuitDuringRestore : public QObject {
    Q_OBJECT
private slots:
    void theLaunchersQuitEndsTheProgramWhileTheRestoreWindowRuns() {
        testsupport::TempDir dir;
        const std::string home = dir / "home";
        const std::string runtime = dir / "runtime";
        ::mkdir(runtime.c_str(), 0700);
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", home);
        env.Set("XDG_RUNTIME_DIR", runtime);
        env.Set("HOME", dir / "user");
        dir.WriteFile("home/backup.log", "");  // not a first start, which would open the quick start
        const std::string data = dir / "data/";
        for (int folder = 0; folder < kFolders; ++folder)
            for (int file = 0; file < kFilesPerFolder; ++file)
                dir.WriteFile("data/d" + std::to_string(folder) + "/f" + std::to_string(file) + ".txt",
                              FileText(folder, file));
        {
            CBkProject project(dir / "home/Projects/Docs");
            project.Actions.bOnErrorEMail = false;
            project.Actions.bOnErrorMsg = false;
            project.bEnableLocked = false;
            project.Target.iTargetType = projects::TargetType::BackupFolder;
            auto root = std::make_unique<CBkRootItem>(&project);
            (void)root->SetRootPath(data);
            root->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
            root->GetDefaultFolder().bRecursive = true;
            project.AddRoot(std::move(root));
            QVERIFY(project.Save());
        }

        // The running instance, as the program's start makes it.
        CQuentoMainDlg* window = nullptr;
        std::optional<bool> restoringAtTheQuit;
        std::atomic<bool> quitCame{false};
        shell::InstanceServer server([&](const std::string& word) {
            if (word == shell::kQuitWord) {
                quitCame = true;
                const CZkBkDiskRead* restore = windowtest::ShownWindow<CZkBkDiskRead>();
                restoringAtTheQuit = restore && restore->IsRunning();
            }
            return window && window->OnCommandWord(word) ? shell::WordAnswer::Taken : shell::WordAnswer::Unknown;
        });
        QVERIFY(server.TakeInstanceLock());
        CQuentoMainDlg main;
        window = &main;
        main.Start([&server] { server.Listen(); });

        // The archive to restore from: a backup of every file.
        CBkProjectManager* manager = main.ProjectManager();
        QCOMPARE(manager->GetRunControls().size(), size_t(1));
        CBkScheduleItem item;
        item.Kind = projects::ScheduleKind::ManualStart;
        manager->GetRunControls().front()->Start(&item, ExecutionType::Manual);
        std::string archive;
        const auto findArchive = [&] {
            if (manager->GetRunningCount() != 0)
                return false;
            for (const auto& entry : fs::recursive_directory_iterator(home))
                if (entry.path().extension() == ".zip")
                    archive = entry.path().string();
            return !archive.empty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(findArchive(), kRunWaitMs);

        // The monitor's restore of the project, from that archive, into a folder of its own.
        QVERIFY(main.OnCommandWord(shell::kShowMonitorWord));
        QTRY_VERIFY(main.Monitor());
        QPointer<CZkBkMonitorDlg> monitor = main.Monitor();
        QTRY_COMPARE(monitor->ProjectList()->topLevelItemCount(), 1);
        monitor->ProjectList()->topLevelItem(0)->setSelected(true);
        testsupport::BoxAnswers boxes(QMessageBox::Yes);  // "Restore project ...": this project
        const std::string into = dir / "restored";
        fs::create_directories(into);
        // However fast the machine, the restore is still at work when the launcher's word comes:
        // after its first two hundred reads of the archive, its reads wait for the word (a minute
        // at most), as a slow disk would hold them.
        std::atomic<int> reads{0};
        platform::ArchiveSetArchiveReadHook([&](const std::string&) {
            if (++reads <= 200)
                return;
            for (int i = 0; i < 6000 && !quitCame; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        const std::unique_ptr<void, void (*)(void*)> unhook(
            &reads, [](void*) { platform::ArchiveSetArchiveReadHook(nullptr); });
        QProcess launcher;
        bool chosen = false;
        QTimer steps;
        connect(&steps, &QTimer::timeout, this, [&] {
            CZkBkDiskRead* restore = windowtest::ShownWindow<CZkBkDiskRead>();
            if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); files && files->isVisible()) {
                files->selectFile(QString::fromStdString(archive));
                QMetaObject::invokeMethod(files, "accept");
                chosen = true;
            } else if (auto* roots = windowtest::ShownWindow<CZkBkRootFoldersDlg>()) {
                for (int i = 0; i < roots->List()->topLevelItemCount(); ++i) {
                    roots->List()->setCurrentItem(roots->List()->topLevelItem(i));
                    roots->SetSelectedFolder(into + "/");
                }
                windowtest::FindById<QPushButton>(roots, CZkBkRootFoldersDlg::Ok)->click();
            } else if (chosen && restore && !restore->IsRunning() && restore->StartButton()->isEnabled() &&
                       launcher.state() == QProcess::NotRunning && !restoringAtTheQuit) {
                restore->StartButton()->click();
            } else if (restore && restore->IsRunning() && restore->OverallBar()->value() > 0 &&
                       launcher.state() == QProcess::NotRunning) {
                // A quit from a terminal while files are being brought back.
                launcher.setProgram(QStringLiteral(QB_PROGRAM));
                launcher.setArguments({QStringLiteral("/Quit")});
                launcher.start();
            }
        });
        steps.start(10);
        QTimer::singleShot(0, monitor, [monitor] { monitor->FindCommand(CZkBkMonitorDlg::kRestore)->trigger(); });
        // A quit that is lost leaves the program running: the test ends it after a while.
        bool lost = false;
        QTimer::singleShot(120000, [&lost] {
            lost = true;
            QCoreApplication::exit(1);
        });
        const int status = QCoreApplication::exec();
        steps.stop();
        QVERIFY2(restoringAtTheQuit.has_value(), "the quit never came");
        QVERIFY2(*restoringAtTheQuit, "the restore was not running when the quit came: more files are needed");
        QVERIFY2(!lost, "the quit was lost: the program still runs");
        QCOMPARE(status, 0);
        QVERIFY(!monitor || !monitor->isVisible());
        QVERIFY(!windowtest::ShownWindow<CZkBkDiskRead>());
        CQuentoBackupApp::EndInstance(main, server);
        window = nullptr;

        QVERIFY(launcher.waitForFinished(kRunWaitMs));
        const QString said = QString::fromUtf8(launcher.readAllStandardError());
        QCOMPARE(launcher.exitCode(), 0);
        QVERIFY2(!said.contains(QString::fromUtf8("no terminó")), qPrintable(said));

        // What the restore brought back before it stopped is whole; nothing half-written is left.
        int restored = 0;
        for (const auto& entry : fs::recursive_directory_iterator(into)) {
            const std::string name = entry.path().filename().string();
            QVERIFY2(name.find(".qbtmp-") == std::string::npos, name.c_str());
            if (!entry.is_regular_file())
                continue;
            int folder = -1;
            int file = -1;
            QVERIFY2(std::sscanf(entry.path().parent_path().filename().c_str(), "d%d", &folder) == 1 &&
                         std::sscanf(name.c_str(), "f%d.txt", &file) == 1,
                     entry.path().c_str());
            QVERIFY2(ReadAll(entry.path()) == FileText(folder, file), entry.path().c_str());
            ++restored;
        }
        QVERIFY(restored < kFolders * kFilesPerFolder);
    }
};

QB_QTEST_MAIN(TestQuitDuringRestore)
#include "TestQuitDuringRestore.moc"
