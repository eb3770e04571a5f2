#pragma once
// A restore in the program's restore window, well under way when a test ends the program: a program
// home with one project over many small files, a backup of them through the program's runs, then the
// monitor's "Restaurar desde Disco" from that archive into a folder of its own, its questions
// answered as a person would. The reads of the archive after the first ones wait (a slow disk), so
// that the restore is still at work however fast the machine. Shared by the tests of the ways the
// program ends (the launcher's "/Quit", the session's end, a lost display, SIGTERM); no test
// framework of its own, so that a program started by a test runs it too.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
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
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CommandWord.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"

namespace quittest {

namespace fs = std::filesystem;

// How long the backup before the restore may take on a loaded machine.
constexpr int kBackupWaitMs = 600000;

inline std::string FileText(int folder, int file) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "folder " + std::to_string(folder) + " file " + std::to_string(file) + "\n";
    return text;
}

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files "d<folder>/f<file>.txt" with FileText below `folder`; what `count` of them holds whole,
// or -1 when a file is not whole or a name is not one of them (a temporary file left).
inline int CountWholeFiles(const fs::path& folder) {
    int whole = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory())
            continue;
        int number = -1;
        int file = -1;
        const std::string name = entry.path().filename().string();
        char rest = 0;
        if (!entry.is_regular_file() ||
            std::sscanf(entry.path().parent_path().filename().c_str(), "d%d%c", &number, &rest) != 1 ||
            std::sscanf(name.c_str(), "f%d.tx%c", &file, &rest) != 2 || name != "f" + std::to_string(file) + ".txt" ||
            ReadAll(entry.path()) != FileText(number, file)) {
            std::fprintf(stderr, "not a whole file of the data: %s\n", entry.path().c_str());
            return -1;
        }
        ++whole;
    }
    return whole;
}

// Writes the files "d<folder>/f<file>.txt" with FileText below `folder` (made).
inline void WriteDataFiles(const fs::path& folder, int folders, int filesPerFolder) {
    fs::create_directories(folder);
    for (int number = 0; number < folders; ++number) {
        const fs::path sub = folder / ("d" + std::to_string(number));
        fs::create_directories(sub);
        for (int file = 0; file < filesPerFolder; ++file)
            std::ofstream(sub / ("f" + std::to_string(file) + ".txt"), std::ios::binary) << FileText(number, file);
    }
}

class RestoreUnderWay {
public:
    // The home, the data and the project in the folder `dir`; `env` points the program at them
    // (its home, a runtime folder and a user folder of its own).
    RestoreUnderWay(const fs::path& dir, testsupport::EnvGuard& env, int folders, int filesPerFolder)
        : m_dir(dir), m_folders(folders), m_filesPerFolder(filesPerFolder) {
        const fs::path runtime = dir / "runtime";
        ::mkdir(runtime.c_str(), 0700);
        env.Set("QUENTOBACKUP_HOME", Home());
        env.Set("XDG_RUNTIME_DIR", runtime.string());
        env.Set("HOME", (dir / "user").string());
        WriteDataFiles(dir / "home", 0, 0);
        std::ofstream(dir / "home/backup.log");  // not a first start, which would open the quick start
        WriteDataFiles(dir / "data", folders, filesPerFolder);
        CBkProject project((dir / "home/Projects/Docs").string());
        project.Actions.bOnErrorEMail = false;
        project.Actions.bOnErrorMsg = false;
        project.bEnableLocked = false;
        project.Target.iTargetType = projects::TargetType::BackupFolder;
        auto root = std::make_unique<CBkRootItem>(&project);
        (void)root->SetRootPath((dir / "data/").string());
        root->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
        root->GetDefaultFolder().bRecursive = true;
        project.AddRoot(std::move(root));
        m_saved = project.Save();
        fs::create_directories(Into());
    }
    ~RestoreUnderWay() { platform::ArchiveSetArchiveReadHook(nullptr); }
    RestoreUnderWay(const RestoreUnderWay&) = delete;
    RestoreUnderWay& operator=(const RestoreUnderWay&) = delete;

    std::string Home() const { return (m_dir / "home").string(); }
    std::string Into() const { return (m_dir / "restored").string(); }
    int FileCount() const { return m_folders * m_filesPerFolder; }

    // Backs the project up through the program's runs and waits for the archive; false when the
    // project could not be saved or no archive came.
    bool BackUp(CQuentoMainDlg& main) {
        CBkProjectManager* manager = main.ProjectManager();
        if (!m_saved || !manager || manager->GetRunControls().size() != 1)
            return false;
        CBkScheduleItem item;
        item.Kind = projects::ScheduleKind::ManualStart;
        manager->GetRunControls().front()->Start(&item, ExecutionType::Manual);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBackupWaitMs);
        while (m_archive.empty() && std::chrono::steady_clock::now() < deadline) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            if (manager->GetRunningCount() != 0)
                continue;
            for (const auto& entry : fs::recursive_directory_iterator(Home()))
                if (entry.path().extension() == ".zip")
                    m_archive = entry.path().string();
        }
        return !m_archive.empty();
    }

    // Opens the monitor's restore of the project from the archive BackUp made and starts it into
    // Into(), once; `underWay` is called once the restore window brings files back. After the
    // first `freeReads` reads of the archive, each read waits until `released` holds (a minute at
    // most), or `readDelay` when `released` is empty. Runs in the application's event loop: call it
    // before exec().
    void Start(CQuentoMainDlg& main, int freeReads, std::function<bool()> released, std::chrono::milliseconds readDelay,
               std::function<void()> underWay) {
        platform::ArchiveSetArchiveReadHook([reads = m_reads, freeReads, released, readDelay](const std::string&) {
            if (++*reads <= freeReads)
                return;
            if (!released) {
                std::this_thread::sleep_for(readDelay);
                return;
            }
            for (int i = 0; i < 6000 && !released(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        main.OnCommandWord(shell::kShowMonitorWord);
        m_steps = std::make_unique<QTimer>();
        QObject::connect(m_steps.get(), &QTimer::timeout, m_steps.get(), [this, &main, underWay] { Step(main, underWay); });
        m_steps->start(10);
    }
    // The steps stop (after the program's end).
    void Stop() { m_steps.reset(); }
    // Whether the restore window ran when `underWay` was called.
    bool CameUnderWay() const { return m_underWay; }

private:
    void Step(CQuentoMainDlg& main, const std::function<void()>& underWay) {
        CZkBkMonitorDlg* monitor = main.Monitor();
        CZkBkDiskRead* restore = windowtest::ShownWindow<CZkBkDiskRead>();
        if (!m_asked) {
            if (!monitor || monitor->ProjectList()->topLevelItemCount() != 1)
                return;
            m_asked = true;
            monitor->ProjectList()->topLevelItem(0)->setSelected(true);
            m_boxes = std::make_unique<testsupport::BoxAnswers>(QMessageBox::Yes);  // "Restore project ...": this one
            QPointer<CZkBkMonitorDlg> shown(monitor);
            QTimer::singleShot(0, monitor, [shown] {
                if (shown)
                    shown->FindCommand(CZkBkMonitorDlg::kRestore)->trigger();
            });
        } else if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); files && files->isVisible()) {
            files->selectFile(QString::fromStdString(m_archive));
            QMetaObject::invokeMethod(files, "accept");
            m_chosen = true;
        } else if (auto* roots = windowtest::ShownWindow<CZkBkRootFoldersDlg>()) {
            for (int i = 0; i < roots->List()->topLevelItemCount(); ++i) {
                roots->List()->setCurrentItem(roots->List()->topLevelItem(i));
                roots->SetSelectedFolder(Into() + "/");
            }
            windowtest::FindById<QPushButton>(roots, CZkBkRootFoldersDlg::Ok)->click();
        } else if (m_chosen && !m_started && restore && !restore->IsRunning() && restore->StartButton()->isEnabled()) {
            m_started = true;
            restore->StartButton()->click();
        } else if (!m_underWay && restore && restore->IsRunning() && restore->OverallBar()->value() > 0) {
            m_underWay = true;
            underWay();
        }
    }

    const fs::path m_dir;
    const int m_folders;
    const int m_filesPerFolder;
    bool m_saved = false;
    std::string m_archive;
    std::shared_ptr<std::atomic<int>> m_reads = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<QTimer> m_steps;
    std::unique_ptr<testsupport::BoxAnswers> m_boxes;
    bool m_asked = false;
    bool m_chosen = false;
    bool m_started = false;
    bool m_underWay = false;
};

}  // namespace quittest
