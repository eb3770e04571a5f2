// At start-up the program deletes the snapshots that killed runs left in the volumes of the roots
// of projects that read open files, and leaves every other volume alone.
#include <QtTest>

#include <filesystem>

#include "platform/vss/Snapshots.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "shell/CQuentoMainDlg.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/LoopMount.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

class TestStartUpSnapshots : public QObject {
    Q_OBJECT
private slots:
    void snapshotsOfEndedRunsGoAtStartUp() {
        testsupport::TempDir dir;
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", dir.Path());
        testsupport::LoopMount btrfs(dir, dir / "btrfs", "QB_SNAP", "btrfs");
        if (!btrfs.Skip().empty())
            QSKIP(btrfs.Skip().c_str());
        const std::string top = btrfs.MountPoint() + "/";
        // A snapshot of the form this process makes, of a process of another boot.
        const auto stale = [](const std::string& volume) {
            const std::string own = platform::vss::SnapshotFolder(volume, "a1");
            const size_t boot = own.find("Copy-") + 5;
            return own.substr(0, boot) + (own[boot] == 'f' ? "0" : "f") + own.substr(boot + 1);
        };
        std::vector<std::string> snapshots;
        for (const auto& [name, openFiles] : {std::pair{"Alpha", true}, std::pair{"Beta", false}}) {
            const std::string subvolume = top + name + "/";
            QCOMPARE(testsupport::RunProgram({"btrfs", "subvolume", "create", subvolume}), 0);
            snapshots.push_back(stale(subvolume));
            QVERIFY(platform::vss::CreateReadOnlySnapshot(subvolume, snapshots.back()).Ok());
            CBkProject project(dir / (std::string("Projects/") + name));
            project.bEnableLocked = openFiles;
            auto root = std::make_unique<CBkRootItem>(&project);
            QVERIFY(root->SetRootPath(subvolume).Ok());
            project.AddRoot(std::move(root));
            QVERIFY(project.Save());
        }
        dir.WriteFile("backup.log", "");  // not the first start: no windows open by themselves
        CQuentoMainDlg main(nullptr, std::make_unique<testsupport::StandInStarter>());
        main.Start();
        QVERIFY2(!std::filesystem::exists(snapshots[0]), "the project reads open files");
        QVERIFY2(std::filesystem::exists(snapshots[1]), "the project reads no open files");
        QVERIFY(platform::vss::DeleteSnapshot(snapshots[1]).Ok());
        main.Shutdown();
    }
};

QB_QTEST_MAIN(TestStartUpSnapshots)
#include "TestStartUpSnapshots.moc"
