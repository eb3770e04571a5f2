// Drive clearing below the windows: which roots may be cleared, and the worker that clears one,
// run on real folder trees in a temporary folder (loop-mounted images and bind mounts when root).

#include "engine/discs/ClearDriveCheck.h"
#include "engine/discs/CZkClearDriveThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/EnvGuard.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
// A limit, not a delay: a wait ends once its condition holds, so the 30 seconds pass in full only
// when the expected event never comes.
constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(30);

// Any folder of this machine may be cleared: what the walk itself does is under test here.
platform::Result<platform::Drive> AnyFolder(const std::string& root) {
    // The lookup gives the mounted drive that really holds the folder. Its device numbers matter,
    // since the worker refuses a root that lies on another file system than the drive it got from
    // the check.
    auto drive = platform::FindDrive(root);
    if (!drive)
        return platform::Error("clearing", root, "no mount holds it");
    return *drive;
}

// Records what the worker reports; `onStatus` runs on the worker's thread with each status.
class Reports : public CZkClearDriveThread::Listener {
public:
    // Has to be set before the job is posted, because OnStatus reads it on the worker's thread
    // without taking the mutex.
    std::function<void(const std::string&)> onStatus;

    // Keeps repeated positions too, as the progress test compares the whole sequence and not just
    // the distinct values.
    void OnProgress(int position) override {
        std::lock_guard lock(m_mutex);
        m_progress.push_back(position);
    }
    void OnStatus(const std::string& text) override {
        {
            std::lock_guard lock(m_mutex);
            m_statuses.push_back(text);
        }
        // Runs after the lock is released: the mutex is not recursive, so a callback that asked
        // for Statuses() would otherwise block itself. The text is stored first, so whoever reacts
        // to the callback already finds it in the list.
        if (onStatus)
            onStatus(text);
    }
    void OnClearDone(bool failed, const std::string& refusal) override {
        std::lock_guard lock(m_mutex);
        // A count rather than a flag, so that a second report of the same job shows up in Done().
        ++m_done;
        m_failed = failed;
        m_refusal = refusal;
        m_changed.notify_all();
    }
    // Gives false when no report came within kPatience. The predicate looks at the count, so a
    // report that arrived before the wait began is not missed. A job that is stopped sends no
    // report; tests of a stop wait with WaitIdle instead.
    bool WaitDone() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [this] { return m_done > 0; });
    }
    // Returns a copy made under the lock, so a test can look through it while the worker goes on
    // adding positions.
    std::vector<int> Progress() {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    std::vector<std::string> Statuses() {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }
    int Done() {
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    bool Failed() {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }
    std::string Refusal() {
        std::lock_guard lock(m_mutex);
        return m_refusal;
    }

private:
    // Guards the fields below, which the worker's thread writes and the test's thread reads.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_progress;
    std::vector<std::string> m_statuses;
    int m_done = 0;
    bool m_failed = false;
    std::string m_refusal;
};

// The report of a finished job comes from the worker's own thread, so it can arrive a moment
// before the worker is idle again. A test that needs the idle state has to wait for it separately.
bool WaitIdle(CZkClearDriveThread& worker) {
    return testsupport::WaitFor([&] { return worker.IsIdle(); }, kPatience);
}

// Every path below the folder, relative, sorted.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> paths;
    // By default this iterator does not enter links to folders, so a link is listed as one entry
    // and what it points to stays out of the list.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        paths.push_back(fs::relative(it->path(), folder).string());
    // The iterator's order is unspecified; sorting lets the tests compare the result with a
    // written list.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> ErasingStatuses(const std::vector<std::string>& statuses) {
    std::vector<std::string> erasing;
    for (const std::string& status : statuses) {
        // rfind with start 0 can match only at the beginning, which makes it a prefix test. The
        // order of the statuses is kept, and with it the order of erasing.
        if (status.rfind("Erasing directory [", 0) == 0)
            erasing.push_back(status);
    }
    return erasing;
}

// Covers what could survive a careless clear: dot files, dot folders, a read-only file, an empty
// folder and a link that leads out of the drive. The order is then read from the statuses, since
// an empty folder at the end cannot show it.
TEST(ClearDriveThread, EmptiesTheDriveDeepestFolderFirstAndKeepsItsRoot) {
    testsupport::TempDir dir;
    const std::string drive = dir / "drive";
    dir.WriteFile("drive/top.zip", "archive");
    dir.WriteFile("drive/.hidden", "dotfile");
    dir.WriteFile("drive/a/b/c/deep.txt", "deep");
    dir.WriteFile("drive/a/.config/settings", "dot folder");
    fs::create_directories(drive + "/empty");
    fs::permissions(drive + "/top.zip", fs::perms::owner_read);  // read-only goes as well
    // A link to a folder outside the drive: the link goes, the folder and its files stay.
    dir.WriteFile("outside/keep.txt", "not on the drive");
    fs::create_directory_symlink(dir / "outside", drive + "/a/link-out");

    Reports reports;
    {
        CZkClearDriveThread worker(reports, AnyFolder);
        ASSERT_TRUE(worker.Start());
        worker.PostClearDrive(drive + "/");
        ASSERT_TRUE(reports.WaitDone());
        // The block ends with the worker destroyed, so the tree is inspected when nothing works on
        // it any more.
        EXPECT_TRUE(WaitIdle(worker));
    }
    EXPECT_FALSE(reports.Failed());
    EXPECT_EQ(reports.Refusal(), "");
    EXPECT_TRUE(fs::is_directory(drive));
    EXPECT_TRUE(Listing(drive).empty()) << Listing(drive).size() << " entries stayed";
    EXPECT_EQ(dir.ReadFile("outside/keep.txt"), "not on the drive");

    // Listed breadth first, erased from the end of the list: deepest first, the root last.
    const auto erasing = ErasingStatuses(reports.Statuses());
    // Gives the index of the folder's status, or 6, the size of the list, when there is none. An
    // empty name stands for the root itself, because the status then reads "[<drive>/]".
    auto position = [&](const std::string& folder) {
        return std::find(erasing.begin(), erasing.end(), "Erasing directory [" + drive + "/" + folder + "]") -
               erasing.begin();
    };
    // Six folders: the root, a, a/b, a/b/c, a/.config and empty. The link a/link-out adds none,
    // which shows that it is not treated as a folder.
    ASSERT_EQ(erasing.size(), 6u);
    EXPECT_EQ(position("a/b/c/"), 0);
    EXPECT_EQ(position(""), 5);
    EXPECT_LT(position("a/b/"), position("a/"));
    // Folders of the same depth have no fixed order among themselves, so for these only the
    // relation to the parent is checked.
    EXPECT_LT(position("a/.config/"), position("a/"));
    EXPECT_LT(position("empty/"), 5);
    EXPECT_EQ(reports.Statuses().front(), "Scanning directory tree");
    EXPECT_EQ(reports.Done(), 1);
}

// Pins the exact sequence of positions. The file directly in the root adds no folder of its own,
// so the count is the root plus x, y and z.
TEST(ClearDriveThread, ReportsTheProgressOfEachFolder) {
    testsupport::TempDir dir;
    const std::string drive = dir / "drive";
    // Three folders below the root: n = 4.
    for (const char* file : {"drive/x/1", "drive/y/2", "drive/z/3", "drive/0"})
        dir.WriteFile(file, "data");
    Reports reports;
    CZkClearDriveThread worker(reports, AnyFolder);
    ASSERT_TRUE(worker.Start());
    worker.PostClearDrive(drive + "/");
    ASSERT_TRUE(reports.WaitDone());
    // After the scan's 0, 5, 5 the remaining 95 points are shared among the 4 folders and cut to
    // whole numbers: 5 + 95/4 = 28.75 gives 28, then 52.5 gives 52, 76.25 gives 76, and the last
    // folder reaches 100. The final 0 resets the bar.
    EXPECT_EQ(reports.Progress(), (std::vector<int>{0, 5, 5, 28, 52, 76, 100, 0}));
    const auto statuses = reports.Statuses();
    // Stops the test here if the list is too short, since the next line reads the last but one
    // element.
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[statuses.size() - 2], "All files and directories is erased");
    EXPECT_EQ(statuses.back(), "");
}

// A stop leaves the rest of the tree as it is: nothing is put back, nothing more is erased, and
// the listener hears no OnClearDone.
TEST(ClearDriveThread, AStopEndsTheClearWhereItIsWithoutAReport) {
    struct Case {
        const char* what;
        // The status at which the stop comes, and what must still be there afterwards.
        std::function<bool(const std::string&)> stopAt;
        // Written in sorted order, as Listing returns it.
        std::vector<std::string> left;
    };
    testsupport::TempDir base;
    const Case cases[] = {
        {"during the scan", [](const std::string& s) { return s == "Scanning directory tree"; },
         {"a", "a/b", "a/b/deep.txt", "a/file.txt", "top.txt"}},
        // The stop comes as the second folder ("a/") is about to be erased: the deepest is gone.
        {"during the delete", [](const std::string& s) { return s.find("/a/]") != std::string::npos; },
         {"a", "a/file.txt", "top.txt"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A drive folder of its own for each case, drive0 and drive1, so that what the first case
        // leaves behind cannot appear in the second listing.
        const std::string drive = base / ("drive" + std::to_string(n++));
        base.WriteFile(fs::relative(drive, base.Path()).string() + "/a/b/deep.txt", "deep");
        base.WriteFile(fs::relative(drive, base.Path()).string() + "/a/file.txt", "file");
        base.WriteFile(fs::relative(drive, base.Path()).string() + "/top.txt", "top");
        Reports reports;
        CZkClearDriveThread worker(reports, AnyFolder);
        // The worker calls this on its own thread and goes on only after it returns, so the stop
        // falls at an exact point. "/a/]" matches the status of folder a alone; the one of a/b
        // ends in "/b/]".
        reports.onStatus = [&](const std::string& status) {
            if (c.stopAt(status))
                worker.RequestStop();
        };
        ASSERT_TRUE(worker.Start());
        worker.PostClearDrive(drive + "/");
        // The worker takes the job (no longer idle), then takes the stop and waits again.
        ASSERT_TRUE(testsupport::WaitFor([&] { return !reports.Statuses().empty(); }, kPatience));
        // A started worker is idle before it takes the job as well, so this wait means something
        // only after the first status has been seen.
        ASSERT_TRUE(WaitIdle(worker));
        EXPECT_EQ(Listing(drive), c.left);
        // The job has ended by now, since the worker is idle, so a report could not still be on
        // its way.
        EXPECT_EQ(reports.Done(), 0);
        EXPECT_TRUE(worker.StopWorker()) << "an idle worker needs no stop";
    }
}

// The life of a worker: not idle before Start, idle once started, and finished for good after
// StopWorker. A further clear after that needs a new object.
TEST(ClearDriveThread, AStartedWorkerWaitsForJobs) {
    Reports reports;
    CZkClearDriveThread worker(reports, AnyFolder);
    EXPECT_FALSE(worker.IsIdle());
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsIdle());
    EXPECT_TRUE(worker.StopWorker());
    EXPECT_FALSE(worker.Start()) << "one thread per worker";
}

// Shows both halves of the bounded stop: StopWorker gives up and says so, and the worker left
// behind still obeys the stop once its blocked call returns.
TEST(ClearDriveThread, AWorkerThatDoesNotTakeTheStopIsNotWaitedForForEver) {
    testsupport::TempDir dir;
    dir.WriteFile("drive/a/file", "data");
    // The check hangs as a drive that does not answer would; the worker owns what it shares with it.
    auto gate = std::make_shared<std::mutex>();
    // Shared and captured by value, because the worker's thread can outlive both the worker object
    // and the block it was made in.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // Locked before the worker exists, so the check is certain to block at its first line until
    // the test opens the gate.
    std::unique_lock closed(*gate);
    auto hangingCheck = [gate, answered](const std::string& root) {
        std::lock_guard wait(*gate);
        *answered = true;
        // The answer is a valid drive, so no refusal protects the file afterwards: only the stop
        // can keep it.
        return AnyFolder(root);
    };
    Reports reports;
    {
        CZkClearDriveThread worker(reports, hangingCheck);
        ASSERT_TRUE(worker.Start());
        worker.PostClearDrive(dir / "drive");
        // The worker must have taken the job before it is stopped. A stop that reached it while
        // waiting for jobs would succeed and test something else.
        ASSERT_TRUE(testsupport::WaitFor([&] { return !worker.IsIdle(); }, kPatience));
        EXPECT_FALSE(worker.StopWorker()) << "the stop cannot be taken inside the hanging call";
        // Going away waits a bounded time, then leaves the worker to end on its own.
    }
    closed.unlock();  // the drive answers at last: the worker sees the stop and touches nothing
    EXPECT_TRUE(testsupport::WaitFor([&] { return answered->load(); }, kPatience));
    // Something that must not happen cannot be waited for. The flag is set before the check
    // returns, so this pause gives the worker time to go wrong if it were to go on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(dir.ReadFile("drive/a/file"), "data");
    EXPECT_EQ(reports.Done(), 0);
}

// Each refusal has to reach the listener as a failed report with its exact text, and must come
// before anything is erased.
TEST(ClearDriveThread, RefusesARootTheCheckRefusesOrThatIsALink) {
    testsupport::TempDir dir;
    dir.WriteFile("drive/a/file", "data");
    fs::create_directory_symlink(dir / "drive", dir / "link-to-drive");
    struct Case {
        const char* what;
        std::string root;
        CZkClearDriveThread::DriveCheck check;
        std::string refusal;
    };
    const Case cases[] = {
        {"the default check: a temporary folder is no removable drive", dir / "drive",
         engine::CheckDriveToClear, "vaciar " + (dir / "drive") + ": no es el punto de montaje de una unidad montada"},
        {"a link to the drive", dir / "link-to-drive", AnyFolder,
         "abrir " + (dir / "link-to-drive") + ": es un enlace, y aquí nunca se sigue un enlace"},
        {"another file system than the drive's", dir / "drive",
         [](const std::string& root) {
             auto drive = AnyFolder(root);
             // The path stays right while the device number no longer matches, as if another drive
             // had been mounted there between the check and the opening of the folder.
             drive->mount.minor += 1;
             return drive;
         },
         "abrir " + (dir / "drive") + ": está en otro sistema de archivos que la unidad montada ahí"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        CZkClearDriveThread worker(reports, c.check);
        ASSERT_TRUE(worker.Start());
        worker.PostClearDrive(c.root);
        ASSERT_TRUE(reports.WaitDone());
        EXPECT_TRUE(reports.Failed());
        EXPECT_EQ(reports.Refusal(), c.refusal);
        // Read through the real folder in all three cases, so for the link it proves that its
        // target was not emptied.
        EXPECT_EQ(dir.ReadFile("drive/a/file"), "data");
        EXPECT_TRUE(WaitIdle(worker));
    }
}

// A bind mount shows files of another place below the drive. Deleting through it would destroy
// them there, so the worker has to stop at its edge and report a failure.
TEST(ClearDriveThread, LeavesABindMountInsideTheDriveAndSaysSo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: a bind mount needs root";
    testsupport::TempDir dir;
    dir.WriteFile("elsewhere/precious.txt", "not on the drive");
    dir.WriteFile("drive/file.txt", "on the drive");
    fs::create_directories(dir / "drive/sub/bound");
    if (mount((dir / "elsewhere").c_str(), (dir / "drive/sub/bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are refused on this machine";
    Reports reports;
    {
        CZkClearDriveThread worker(reports, AnyFolder);
        ASSERT_TRUE(worker.Start());
        worker.PostClearDrive(dir / "drive");
        ASSERT_TRUE(reports.WaitDone());
    }
    const std::vector<std::string> left = Listing(dir / "drive");
    // Done ahead of the checks and of the temporary folder's removal, which would otherwise meet
    // the mount. MNT_DETACH takes the mount out of the tree even when something still uses it.
    umount2((dir / "drive/sub/bound").c_str(), MNT_DETACH);
    EXPECT_TRUE(reports.Failed()) << "the folders that hold the mount cannot be removed";
    EXPECT_EQ(dir.ReadFile("elsewhere/precious.txt"), "not on the drive");
    // file.txt is gone, so the clear went on around the mount. The folders sub and sub/bound stay
    // because they lead to it.
    EXPECT_EQ(left, (std::vector<std::string>{"sub", "sub/bound", "sub/bound/precious.txt"}));
}

// The fake workstation's drives, and the home folders of its user.
class CheckDriveToClearTest : public ::testing::Test {
protected:
    // The check reads the drives from this recorded tree instead of the running machine, so paths
    // such as /mnt/usbdisk need not exist here.
    platform::ScopedSystemTree tree{platform::SystemTree(testsupport::FixturesDir() + "/drives/workstation")};
    testsupport::EnvGuard env{"HOME", "/home/ana"};
    // Both home folders start away from the removable drives, so a plain case is not refused for
    // holding one of them.
    void SetUp() override { env.Set("QUENTOBACKUP_HOME", "/home/ana/.local/share/QuentoBackup"); }
};

TEST_F(CheckDriveToClearTest, AcceptsOnlyTheMountPointOfARemovableDrive) {
    // Each pair is a root and the reason expected for refusing it; an empty reason means that the
    // root is accepted.
    const std::pair<std::string, std::string> cases[] = {
        {"/media/ana/MY STICK", ""},
        {"/media/ana/MY STICK/", ""},
        {"/mnt/usbdisk", ""},  // a USB disk
        {"/mnt/card", ""},     // an SD card
        {"/media/ana/MY STICK/Backups", "no es el punto de montaje de una unidad montada"},
        {"/media/ana", "no es el punto de montaje de una unidad montada"},
        {"/", "es la raíz del sistema"},
        {"//", "es la raíz del sistema"},
        {"/home/ana", "no es el punto de montaje de una unidad montada"},
        {"/data", "no es una unidad extraíble (tipo de unidad FIXED)"},
        {"/data/bound", "no es una unidad extraíble (tipo de unidad FIXED)"},  // a bind mount
        {"/mnt/nas", "no es una unidad extraíble (tipo de unidad REMOTE)"},
        {"/run/user/1000", "no es una unidad extraíble (tipo de unidad RAMDISK)"},
        {"/media/ana/DVD_2024", "no es una unidad extraíble (tipo de unidad CD/DVD)"},
        {"media/ana/MY STICK", "no es la ruta completa de una unidad"},
        {"", "no es la ruta completa de una unidad"},
    };
    for (const auto& [root, refusal] : cases) {
        const auto drive = engine::CheckDriveToClear(root);
        if (refusal.empty()) {
            EXPECT_TRUE(drive.Ok()) << root << ": " << drive.GetError().Text();
        } else {
            ASSERT_FALSE(drive.Ok()) << root;
            // With an empty root the message has no path and no extra space: "vaciar: no es la
            // ruta completa de una unidad", against "vaciar /data: ..." for a named one.
            EXPECT_EQ(drive.GetError().Text(), "vaciar" + (root.empty() ? "" : " " + root) + ": " + refusal);
        }
    }
    const auto stick = engine::CheckDriveToClear("/media/ana/MY STICK/");
    ASSERT_TRUE(stick.Ok());
    EXPECT_EQ(stick->device, "/dev/sdb1");
    // The numbers Linux gives to sdb1: SCSI disks have major 8 and 16 minors each, so sdb starts
    // at 16 and its first partition is 17.
    EXPECT_EQ(stick->mount.major, 8u);
    EXPECT_EQ(stick->mount.minor, 17u);
}

// Being a removable drive's mount point is not enough. In both cases the protected folder lies
// below the root, not at it.
TEST_F(CheckDriveToClearTest, RefusesADriveThatHoldsTheHomeOrTheProgramsFolder) {
    env.Set("HOME", "/media/ana/MY STICK/ana");
    EXPECT_EQ(engine::CheckDriveToClear("/media/ana/MY STICK").GetError().Text(),
              "vaciar /media/ana/MY STICK: contiene la carpeta personal");
    // Put back first, so that the second refusal can come from the program's folder alone.
    env.Set("HOME", "/home/ana");
    env.Set("QUENTOBACKUP_HOME", "/mnt/usbdisk/QuentoBackup");
    EXPECT_EQ(engine::CheckDriveToClear("/mnt/usbdisk").GetError().Text(),
              "vaciar /mnt/usbdisk: contiene la carpeta propia del programa");
}

// A backup's target drive that holds one of the project's own roots is never cleared.
TEST_F(CheckDriveToClearTest, RefusesADriveThatHoldsAFolderTheProjectBacksUp) {
    const std::vector<std::string> roots = {"/home/ana/Documents/", "/media/ana/MY STICK/Photos/"};
    EXPECT_EQ(engine::CheckDriveToClearKeeping("/media/ana/MY STICK/", roots).GetError().Text(),
              "vaciar /media/ana/MY STICK/: contiene /media/ana/MY STICK/Photos/, que el proyecto copia");
    // A project root equal to the drive's own root counts as held by it, not just folders further
    // down.
    EXPECT_EQ(engine::CheckDriveToClearKeeping("/media/ana/MY STICK/", {"/media/ana/MY STICK/"}).GetError().Text(),
              "vaciar /media/ana/MY STICK/: contiene /media/ana/MY STICK/, que el proyecto copia");
    EXPECT_TRUE(engine::CheckDriveToClearKeeping("/mnt/usbdisk", roots).Ok());
    // "MY STICKER" begins with the letters of "MY STICK" but is another folder. The comparison has
    // to respect whole path components, even when the drive is given without its closing slash.
    EXPECT_TRUE(engine::CheckDriveToClearKeeping("/media/ana/MY STICK", {"/media/ana/MY STICKER/"}).Ok());
}

TEST(CheckDriveToClear, RefusesARealFixedDisk) {
    testsupport::TempDir dir;
    testsupport::LoopMount volume(dir, dir / "mnt");
    if (!volume.Skip().empty())
        GTEST_SKIP() << volume.Skip();
    // Written after the volume is mounted at mnt, so the file lies on the volume and not in the
    // folder beneath it.
    dir.WriteFile("mnt/file.txt", "stays");
    EXPECT_EQ(engine::CheckDriveToClear(volume.MountPoint()).GetError().Text(),
              "vaciar " + volume.MountPoint() + ": no es una unidad extraíble (tipo de unidad FIXED)");
    Reports reports;
    // Without a second argument the worker uses its own default check. This shows that the refusal
    // also holds when nobody passes a check.
    CZkClearDriveThread worker(reports);
    ASSERT_TRUE(worker.Start());
    worker.PostClearDrive(volume.MountPoint());
    ASSERT_TRUE(reports.WaitDone());
    EXPECT_TRUE(reports.Failed());
    EXPECT_EQ(dir.ReadFile("mnt/file.txt"), "stays");
}

}  // namespace
