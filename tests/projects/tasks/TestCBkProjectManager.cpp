#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/project/ProjectNames.h"
#include "projects/tasks/CBkProjectManager.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/support/LocaleAndZone.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using platform::Time;
using testsupport::WaitFor;
namespace fs = std::filesystem;

namespace {

// Something in the way of renaming or deleting a folder, for as long as it lives: as root a file
// system mounted on it (a mount point can be neither renamed nor removed, and a delete never enters
// it); as anyone else, no write access to `lockFolder`, which keeps its entries from being renamed.
class Obstacle {
public:
    // The user's rights decide which obstacle is set up: root is not stopped by missing write
    // permission, so it needs a mount. A mount that fails leaves `m_mounted` false, which Works()
    // reports so that the test can skip.
    Obstacle(std::string mountOn, std::string lockFolder) : m_mountOn(std::move(mountOn)), m_lock(std::move(lockFolder)) {
        if (geteuid() == 0) {
            m_mounted = mount("tmpfs", m_mountOn.c_str(), "tmpfs", 0, "size=64k") == 0;
            std::ofstream(m_mountOn + "/inside.txt") << "x";
        } else {
            // Read and execute stay, so the folder can still be listed and its entries reached;
            // dropping write is what blocks renames. A failure throws, because no error code is
            // passed.
            fs::permissions(m_lock, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        }
    }
    ~Obstacle() { Remove(); }
    // Where the mount is now, after the folders above it were moved.
    void MovedTo(std::string mountOn) { m_mountOn = std::move(mountOn); }
    // Can be called more than once, as the destructor calls it again after an explicit removal:
    // the mounted flag is cleared for root, and adding permissions twice changes nothing for
    // others. The lazy unmount detaches the file system even while something still uses it.
    void Remove() {
        std::error_code ignored;
        if (m_mounted)
            umount2(m_mountOn.c_str(), MNT_DETACH);
        else if (geteuid() != 0)
            fs::permissions(m_lock, fs::perms::owner_all, fs::perm_options::add, ignored);
        m_mounted = false;
    }
    // Without root the constructor has either changed the permissions or thrown, so reaching this
    // point is enough; as root it depends on the mount.
    bool Works() const { return geteuid() != 0 || m_mounted; }

private:
    std::string m_mountOn;
    std::string m_lock;
    bool m_mounted = false;
};

// The manager holds raw pointers to the configuration, logs, error counter and starter of this
// fixture, so it has to go before them. TearDown destroys it explicitly, and its place as the last
// member gives the same order.
class ProjectManagerTest : public testsupport::MadridTimeTest {
protected:
    void SetUp() override {
        testsupport::MadridTimeTest::SetUp();
        fs::create_directories(m_projects);
        m_backupLog.Open(m_dir / "backup.log");
        m_configLog.Open(m_dir / "config.log");
        m_errors.Open(m_dir / "error.log");
    }
    void TearDown() override {
        m_starter.finish.Set();
        m_starter.giveBack.Set();
        m_manager.reset();
    }
    // Builds the manager at the first call, with the settings `m_config` has by then. After
    // `m_manager.reset()` another call would build a second one, so the shutdown tests read the
    // logs directly from there on. The trailing slash is passed on purpose: the load test checks
    // that it is dropped.
    CBkProjectManager& Manager() {
        if (!m_manager)
            m_manager = std::make_unique<CBkProjectManager>(m_projects + "/", m_config, &m_backupLog, &m_configLog,
                                                            &m_errors, nullptr, &m_starter);
        return *m_manager;
    }
    // Writes a project to disk behind the manager's back; it is listed only after
    // LoadAllProjects(). The assertion leaves just this helper when it fails, not the calling
    // test.
    void SaveProject(const std::string& name) {
        CBkProject project(m_projects + "/" + name);
        ASSERT_TRUE(project.Save()) << project.GetError().Text();
    }
    // Makes the folder but no project.cfg, so a project added this way works while it is listed
    // and turns up as damaged after a reload.
    std::shared_ptr<CBkRunControl> Add(const std::string& name) {
        fs::create_directories(m_projects + "/" + name);
        return Manager().AddProject(std::make_unique<CBkProject>(m_projects + "/" + name, &Manager()));
    }
    // Returns the handle of a run that begins suspended. Nothing here resumes it: the manager's
    // run-control thread does, which is why tests wait for `passes` to grow before they rely on
    // the run working.
    platform::ThreadHandle StartManual(CBkRunControl& control) {
        CBkScheduleItem entry;
        entry.Kind = projects::ScheduleKind::ManualStart;
        control.Start(&entry, ExecutionType::Manual);
        return control.GetRunHandle();
    }
    std::string Read(CLogFile& log, const char* name) {
        // Flushes first, so that lines the log still holds reach the file before it is read.
        log.Flush();
        return m_dir.ReadFile(name);
    }

    // Declared first because the paths below are built from it, and destroyed last, after the
    // objects that have files open in it.
    testsupport::TempDir m_dir;
    const std::string m_projects = m_dir / "Projects";
    CZkBkConfig m_config{m_dir / "QuentoBackup.ini"};
    CLogFile m_backupLog;
    CLogFile m_configLog;
    CZkErrorCounter m_errors;
    testsupport::StandInStarter m_starter;
    std::unique_ptr<CBkProjectManager> m_manager;
};

}  // namespace

// Every folder is a project, in name order; one that lost its project.cfg is listed as damaged,
// named in the backup log, not dropped in silence.
TEST_F(ProjectManagerTest, LoadsOneProjectPerFolderInNameOrder) {
    // Saved out of order, so that the sorted list further down cannot come from the order of
    // creation.
    for (const char* name : {"Photos", "Docs", "Año 2009"})
        SaveProject(name);
    fs::create_directories(m_projects + "/Empty");
    // A plain file beside the project folders must be passed over, not listed as a damaged
    // project.
    m_dir.WriteFile("Projects/loose.txt", "not a folder");
    m_dir.WriteFile("Projects/.deleted-Old/project.cfg", "left by a delete that failed half-way");
    // A name the program refuses ("#" splits the fields of its log lines) is no project, whoever
    // made the folder.
    fs::create_directories(m_projects + "/Copia #2");
    // The copy gives the folder a sound project.cfg, which leaves the name as the one reason for
    // refusing it.
    fs::copy_file(m_projects + "/Docs/project.cfg", m_projects + "/Copia #2/project.cfg");

    ASSERT_TRUE(Manager().LoadAllProjects());
    EXPECT_EQ(Manager().GetProjectNames(), (std::vector<std::string>{"Año 2009", "Docs", "Empty", "Photos"}));
    EXPECT_NE(Read(m_backupLog, "backup.log").find("El nombre de proyecto \"Copia #2\" no debe contener \"#\""),
              std::string::npos);
    EXPECT_NE(Read(m_backupLog, "backup.log").find("Proyecto dañado: Empty - " + m_projects + "/Empty: falta project.cfg"),
              std::string::npos);
    EXPECT_FALSE(Manager().FindByName("Empty")->GetProject()->SettingsRead());
    EXPECT_FALSE(fs::exists(m_projects + "/.deleted-Old")) << "the leftover is removed at the next load";
    EXPECT_EQ(Manager().GetProjectsFolder(), m_projects) << "kept without its trailing slash";

    auto docs = Manager().FindByName("Docs");
    ASSERT_TRUE(docs);
    EXPECT_EQ(Manager().FindByProject(docs->GetProject()), docs);
    EXPECT_EQ(docs->GetProject()->GetOwner(), &Manager());
    // With "Docs" listed, a lookup that ignored case would find it here.
    EXPECT_FALSE(Manager().FindByName("docs")) << "names compare exactly";
    EXPECT_FALSE(Manager().FindByProject(nullptr));

    auto added = Add("New");
    // An added project goes to the end, after "Photos", although its name sorts before it; the
    // reload below moves it to its sorted place.
    EXPECT_EQ(Manager().GetProjectNames().back(), "New");
    EXPECT_EQ(Manager().FindByName("New"), added);
    EXPECT_EQ(Manager().GetRunningCount(), 0);

    ASSERT_TRUE(Manager().LoadAllProjects()) << "a reload starts from the folder again";
    // New was only listed: its folder, without a file, is a damaged project now.
    EXPECT_EQ(Manager().GetProjectNames(), (std::vector<std::string>{"Año 2009", "Docs", "Empty", "New", "Photos"}));

    // With the projects folder gone the load fails, and the earlier list must be emptied rather
    // than kept.
    fs::remove_all(m_projects);
    EXPECT_FALSE(Manager().LoadAllProjects());
    EXPECT_TRUE(Manager().GetProjectNames().empty());
}

// A link where a project's folder was (to a folder holding a sound project, or to nothing) is a
// project that cannot be read, as one that lost its file is: listed as damaged with its reason,
// named in the backup log, its name taken, nothing read or written through it; a delete takes the
// link alone.
TEST_F(ProjectManagerTest, AProjectFolderALinkTookThePlaceOfIsListedAsDamaged) {
    SaveProject("Docs");
    const std::string elsewhere = m_dir / "Elsewhere";
    fs::create_directories(elsewhere);
    // The link's target holds a valid project file, so the refusal can come only from the link
    // itself and not from what it leads to.
    fs::copy_file(m_projects + "/Docs/project.cfg", elsewhere + "/project.cfg");
    fs::create_directory_symlink(elsewhere, m_projects + "/Linked");
    // "Gone" is not created at any point; the test later checks that saving did not make it
    // through this link.
    fs::create_directory_symlink(m_dir / "Gone", m_projects + "/Dangling");

    ASSERT_TRUE(Manager().LoadAllProjects());
    EXPECT_EQ(Manager().GetProjectNames(), (std::vector<std::string>{"Dangling", "Docs", "Linked"}));
    const std::string log = Read(m_backupLog, "backup.log");
    // Both kinds of link must give the same reason in the project's status, in the log line and in
    // the error of a failed save, so the text is built once and compared with all three.
    for (const std::string name : {"Dangling", "Linked"}) {
        SCOPED_TRACE(name);
        const std::string told =
            m_projects + "/" + name +
            ": es un enlace, y QuentoBackup no lee ni escribe sus propios archivos a través de un enlace";
        const std::shared_ptr<CBkRunControl> listed = Manager().FindByName(name);
        ASSERT_TRUE(listed);
        const platform::Status read = listed->GetProject()->SettingsRead();
        ASSERT_FALSE(read);
        EXPECT_EQ(read.GetError().Text(), told);
        EXPECT_TRUE(listed->GetProject()->SettingsFileUnread());
        EXPECT_NE(log.find("Proyecto dañado: " + name + " - " + told), std::string::npos) << log;
        // The dangling link matters most here: a check that follows links would see nothing at
        // that path and call the name free.
        EXPECT_EQ(projects::CheckProjectNameFree(m_projects, name, projects::NameTexts::Spanish).GetError().Text(),
                  "El nombre ingresado ya existe");
        // Saving is tried on a copy, which shows that a copy keeps the refusal and cannot write
        // where its original may not.
        CBkProject copy(*listed->GetProject());
        EXPECT_FALSE(copy.Save());
        EXPECT_EQ(copy.GetError().Text(), told);
    }
    std::vector<std::string> ledTo;
    for (const fs::directory_entry& entry : fs::directory_iterator(elsewhere))
        ledTo.push_back(entry.path().filename().string());
    EXPECT_EQ(ledTo, std::vector<std::string>{"project.cfg"}) << "nothing made through the link";
    EXPECT_FALSE(fs::exists(m_dir / "Gone"));

    for (const char* name : {"Dangling", "Linked"})
        EXPECT_TRUE(Manager().DeleteProject(Manager().FindByName(name)->GetProject())) << Manager().GetError().Text();
    EXPECT_EQ(Manager().GetProjectNames(), std::vector<std::string>{"Docs"});
    std::vector<std::string> left;
    // The iterator also returns names that start with a dot, so a leftover ".deleted-" entry would
    // show up in this list.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_projects))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Docs"}) << "the links went, and nothing was left aside";
    // The target is still byte for byte the file it was copied from, so the delete did not follow
    // the link.
    EXPECT_EQ(m_dir.ReadFile("Elsewhere/project.cfg"), m_dir.ReadFile("Projects/Docs/project.cfg"));
}

TEST_F(ProjectManagerTest, StartUpPassAndTickPlanStartAndReportTheProjects) {
    SaveProject("Docs");
    {
        CBkProject project(m_projects + "/Docs");
        project.Load();
        CBkScheduleItem daily;
        daily.Kind = projects::ScheduleKind::Weekly;
        daily.Day = 127;
        // Only the time of day shows in the plan: the next run comes out as 6 March 2009 at 10:00,
        // with nothing left of the year 2001.
        daily.Time = Time::FromLocal(2001, 1, 1, 10, 0);
        project.AddScheduleItem(daily);
        ASSERT_TRUE(project.Save());
    }
    m_dir.WriteFile("Projects/Docs/PrjStat.dat", "05/03/2009 14:07:00");
    // The last field set to 1 says a run was under way when the file was written. Although the
    // failed field before it is 0, the project must come up as failed and one error must be
    // counted.
    m_dir.WriteFile("Projects/Docs/PrjErrState.dat", "01/01/2000 00:00:00;0;1");
    ASSERT_TRUE(Manager().LoadAllProjects());
    auto docs = Manager().FindByName("Docs");

    // At 9:00 the 10:00 start of the same day still lies ahead, so it becomes the next run; the
    // last run is the time stored in PrjStat.dat.
    Manager().InitRunStates(Time::FromLocal(2009, 3, 6, 9, 0));
    const CBkRunControl::Status status = docs->GetStatus();
    EXPECT_EQ(status.lastRun, Time::FromLocal(2009, 3, 5, 14, 7));
    EXPECT_EQ(status.nextRun, Time::FromLocal(2009, 3, 6, 10, 0));
    EXPECT_TRUE(status.timesChanged);
    EXPECT_TRUE(status.state & CBkRunControl::kFailed) << "the program ended during its last run";
    EXPECT_TRUE(docs->GetStateEvent().IsSet());
    EXPECT_EQ(m_errors.Get(), 1);

    // One minute early must start nothing; the tick one second past the hour must start exactly
    // one run.
    Manager().OnTimer(Time::FromLocal(2009, 3, 6, 9, 59));
    EXPECT_TRUE(m_starter.StartedRuns().empty());
    Manager().OnTimer(Time::FromLocal(2009, 3, 6, 10, 0, 1));
    ASSERT_EQ(m_starter.StartedRuns().size(), 1u);
    EXPECT_EQ(m_starter.StartedRuns()[0].executionType, ExecutionType::Scheduled);
    // The run begins suspended, so a first pass proves that the run-control thread found and
    // resumed it without help from the test.
    EXPECT_TRUE(WaitFor([&] { return m_starter.passes > 0; })) << "the run-control thread let the new run go";
    EXPECT_EQ(Manager().GetRunningCount(), 1);
}

TEST_F(ProjectManagerTest, DeletingTakesTheProjectAndItsFolderButNeverARunningOne) {
    auto docs = Add("Docs");
    auto photos = Add("Photos");
    // A nested file makes the delete go down through subfolders instead of removing an empty
    // folder.
    m_dir.WriteFile("Projects/Docs/sub/deeper/file.txt", "x");

    platform::ThreadHandle run = StartManual(*photos);
    ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 0; }));
    EXPECT_FALSE(Manager().DeleteProject(photos->GetProject()));
    EXPECT_NE(Manager().GetError().Text().find("su backup está en marcha"), std::string::npos) << Manager().GetError().Text();
    EXPECT_TRUE(fs::exists(m_projects + "/Photos"));

    EXPECT_TRUE(Manager().DeleteProject(docs->GetProject())) << Manager().GetError().Text();
    EXPECT_FALSE(fs::exists(m_projects + "/Docs"));
    EXPECT_EQ(Manager().GetProjectNames(), std::vector<std::string>{"Photos"});
    EXPECT_EQ(fs::directory_iterator(m_projects) == fs::directory_iterator(), false);
    // The manager has dropped the project, but this shared pointer keeps the run control and its
    // project alive.
    EXPECT_EQ(docs->GetName(), "Docs") << "whoever still holds the run control can use it";

    // A second object for the same folder is not the listed one: the manager goes by the object's
    // identity, not by its path.
    CBkProject stranger(m_projects + "/Photos");
    EXPECT_FALSE(Manager().DeleteProject(&stranger));
    photos->Stop();
    // Stop() just asks, so the test waits for the thread before deleting; a delete while the run
    // still works would be refused as above.
    EXPECT_EQ(run.Wait(20000), platform::WaitResult::Signalled);
    EXPECT_TRUE(Manager().DeleteProject(photos->GetProject()));
    EXPECT_TRUE(fs::is_empty(m_projects));
}

// What cannot be deleted makes the delete all-or-nothing from the user's view: either the folder
// cannot be moved aside and the project stays whole, or it goes from the list and what is left of
// its folder is removed by a later load.
TEST_F(ProjectManagerTest, ADeleteThatFailsLeavesTheProjectWholeOrGone) {
    auto docs = Add("Docs");
    m_dir.WriteFile("Projects/Docs/PrjStat.dat", "05/03/2009 14:07:00");
    {
        // With the mount on the project folder itself, or write access to its parent gone, the
        // first step of the delete, moving the folder aside, is the one that fails.
        Obstacle obstacle(m_projects + "/Docs", m_projects);
        if (!obstacle.Works())
            GTEST_SKIP() << "no file system can be mounted here";
        EXPECT_FALSE(Manager().DeleteProject(docs->GetProject()));
        EXPECT_TRUE(Manager().GetError().IsSet());
        EXPECT_NE(Manager().GetError().Text().find(m_projects + "/Docs"), std::string::npos) << Manager().GetError().Text();
        EXPECT_EQ(Manager().GetProjectNames(), std::vector<std::string>{"Docs"});
    }
    // Read after the obstacle's scope has ended, because a mount on the folder hides the files
    // beneath it.
    EXPECT_EQ(m_dir.ReadFile("Projects/Docs/PrjStat.dat"), "05/03/2009 14:07:00") << "nothing was deleted";

    if (geteuid() != 0)
        GTEST_SKIP() << "only root can put something undeletable inside the folder";
    fs::create_directories(m_projects + "/Docs/Sub");
    // This time the mount sits one level deeper, so the project folder can be renamed and only the
    // removal of its content gets stuck. The empty second argument is not used as root.
    Obstacle obstacle(m_projects + "/Docs/Sub", "");
    // The delete still reports success: the project has left the list and its name is free, even
    // though part of its folder remains.
    EXPECT_TRUE(Manager().DeleteProject(docs->GetProject()));
    EXPECT_TRUE(Manager().GetProjectNames().empty());
    EXPECT_FALSE(fs::exists(m_projects + "/Docs"));
    EXPECT_TRUE(fs::exists(m_projects + "/.deleted-Docs/Sub")) << "what could not be deleted waits aside";
    EXPECT_FALSE(fs::exists(m_projects + "/.deleted-Docs/PrjStat.dat"));

    // The mount moved along with the renamed folder, so unmounting by the old path would miss it.
    obstacle.MovedTo(m_projects + "/.deleted-Docs/Sub");
    obstacle.Remove();
    // A project of the same name is saved while the leftover is still there, so the load has to
    // remove the one and keep the other.
    SaveProject("Docs");
    ASSERT_TRUE(Manager().LoadAllProjects());
    EXPECT_EQ(Manager().GetProjectNames(), std::vector<std::string>{"Docs"}) << "a new project of the same name";
    EXPECT_FALSE(fs::exists(m_projects + "/.deleted-Docs"));
}

TEST_F(ProjectManagerTest, ApplyingTheConfigurationSetsTheTaskLimitThePriorityAndTheLogLimits) {
    // Called just to build the manager, so that the limit set by its constructor can be checked
    // before ApplyConfiguration() is called from here.
    Manager();
    EXPECT_EQ(m_manager->GetTaskSlots()->GetLimit(), 2) << "the default limit, applied at construction";
    // Task limits below 1 fall back to 3, while 1, 3 and 5 are taken as they are. Priorities 0 to
    // 3 give 75, 50, 25 and 15 percent, and 7, outside that range, gives 25.
    const struct {
        int taskLimit;
        int priority;
        int limit;
        int percent;
    } cases[] = {{0, 0, 3, 75}, {1, 1, 1, 50}, {5, 2, 5, 25}, {-4, 3, 3, 15}, {3, 7, 3, 25}};
    for (const auto& c : cases) {
        m_config.nLimitTaskAmount = c.taskLimit;
        m_config.iProgramPriority = static_cast<projects::ProgramPriority>(c.priority);
        m_manager->ApplyConfiguration(false);
        EXPECT_EQ(m_manager->GetTaskSlots()->GetLimit(), c.limit) << c.taskLimit;
        EXPECT_EQ(m_manager->GetRunPercent(), c.percent) << c.priority;
    }
    const std::string configLog = Read(m_configLog, "config.log");
    EXPECT_NE(configLog.find("#N#Start loading CFG settings"), std::string::npos);
    EXPECT_NE(configLog.find("#N#Finish loading CFG settings"), std::string::npos);
    EXPECT_NE(configLog.find("#N#Start apply CFG settings"), std::string::npos);
    EXPECT_NE(configLog.find("#N#Finish apply CFG settings"), std::string::npos);
    EXPECT_NE(configLog.find("#E#Bad MAX task amount value (0), now set it to default(3)"), std::string::npos);
    EXPECT_NE(configLog.find("#E#Bad MAX task amount value (-4), now set it to default(3)"), std::string::npos);
    // The two errors come from the task limits 0 and -4; the odd priority 7 adds none.
    EXPECT_EQ(m_errors.Get(), 2);

    // A limit of 4 KB counts as 10 KB; a limit switched off keeps the one in force.
    m_config.bLimitBKLog = 1;
    // The lines written below come to 40000 characters at least, well past either limit. A final
    // size above 4096 bytes rules out the 4 KB setting, and one of at most 10240 shows that the
    // limit outlived being switched off.
    m_config.nLimitBKLog = 4;
    m_manager->ApplyConfiguration(false);
    m_config.bLimitBKLog = 0;
    m_manager->ApplyConfiguration(false);
    for (int i = 0; i < 400; ++i)
        m_backupLog.AddLine(std::string(100, 'x'));
    const std::string backupLog = Read(m_backupLog, "backup.log");
    EXPECT_LE(backupLog.size(), 10u * 1024);
    EXPECT_GT(backupLog.size(), 4u * 1024);
}

TEST_F(ProjectManagerTest, AConfigurationChangeHoldsTheRunningBackupsAndResumesOnlyThose) {
    auto working = Add("Working");
    auto paused = Add("Paused");
    platform::ThreadHandle workingRun = StartManual(*working);
    platform::ThreadHandle pausedRun = StartManual(*paused);
    ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 0; }));
    // Paused by the user before the change, so the manager must tell this pause from the one it
    // makes itself.
    paused->Pause();

    Manager().ApplyConfiguration(false);
    EXPECT_FALSE(working->GetState() & CBkRunControl::kPaused);
    EXPECT_TRUE(paused->GetState() & CBkRunControl::kPaused) << "the user's pause stays";
    const std::string log = Read(m_backupLog, "backup.log");
    const size_t pause = log.find("#N#PRJ#Working#Pause");
    ASSERT_NE(pause, std::string::npos) << log;
    // The search starts at the Pause line, so a Resume logged before it would not count.
    EXPECT_NE(log.find("#N#PRJ#Working#Resume", pause), std::string::npos) << log;
    EXPECT_EQ(log.find("#N#PRJ#Paused#Resume"), std::string::npos) << log;
}

// At exit the runs stop while the run-control thread still alternates, so no run stays held in the
// pause half of its period; the thread stops afterwards and lets go of whatever it holds.
TEST_F(ProjectManagerTest, ShutdownStopsTheRunsFirstAndThenTheThread) {
    m_config.iProgramPriority = projects::ProgramPriority::Idle;  // held 85 % of every period
    // Assigning the priority is not enough; it takes effect when the configuration is applied.
    // This call also builds the manager.
    Manager().ApplyConfiguration(false);
    std::vector<platform::ThreadHandle> runs;
    for (const char* name : {"A", "B", "C"})
        runs.push_back(StartManual(*Add(name)));
    ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 10; }));
    m_manager.reset();
    // The handles are checked without waiting, so the manager's destructor must itself have waited
    // for the threads.
    for (auto& run : runs)
        EXPECT_TRUE(run.IsFinished());
    EXPECT_EQ(m_starter.ended, 3);
    const std::string log = Read(m_backupLog, "backup.log");
    EXPECT_EQ(log.find("Failed stop project"), std::string::npos) << log;
    EXPECT_NE(log.find("#N#PRJ#B#Success stop project"), std::string::npos) << log;
}

// A run's thread goes on past RunEnded, freeing what it held: the manager's end waits for it to
// finish, or the exit would take away what that thread still touches.
TEST_F(ProjectManagerTest, ShutdownWaitsForTheThreadsOfRunsThatHaveEnded) {
    // Long enough for the manager's end to begin while the threads are still sleeping: `ended` is
    // counted right after RunEnded() and before this delay.
    m_starter.lingerAfterEndMs = 300;
    std::vector<platform::ThreadHandle> runs;
    for (const char* name : {"A", "B"})
        runs.push_back(StartManual(*Add(name)));
    m_starter.finish.Set();
    ASSERT_TRUE(WaitFor([&] { return m_starter.ended == 2; }));
    m_manager.reset();
    for (auto& run : runs)
        EXPECT_TRUE(run.IsFinished());
    const std::string log = Read(m_backupLog, "backup.log");
    EXPECT_EQ(log.find("Failed stop project"), std::string::npos) << log;
}

TEST_F(ProjectManagerTest, RunsThatDoNotEndInTimeAreNamedInTheLog) {
    auto slow = Add("Slow");
    // The run will see the stop and clear its running bit, then block with the project still in
    // its hands. That makes a stop that cannot complete, whatever the bound.
    m_starter.giveBack.ResetEvent();  // its run will not finish until let go
    platform::ThreadHandle run = StartManual(*slow);
    ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 0; }));
    EXPECT_FALSE(Manager().StopAllRuns(std::chrono::milliseconds(50)));
    EXPECT_NE(Read(m_backupLog, "backup.log").find("#E#PRJ#Slow#Failed stop project"), std::string::npos);
    EXPECT_EQ(m_errors.Get(), 1);
    m_starter.giveBack.Set();
    EXPECT_EQ(run.Wait(20000), platform::WaitResult::Signalled);
    // Once the run has finished, the same call succeeds; the earlier failure does not stick.
    EXPECT_TRUE(Manager().StopAllRuns(std::chrono::milliseconds(50)));
}

// Exit waits once for all runs: a run that did not stop within the first bound is named once, and
// no later stop request or the manager's end waits for it again.
TEST_F(ProjectManagerTest, TheFirstBoundedStopIsTheOnlyWaitForTheRuns) {
    auto slow = Add("Slow");
    m_starter.giveBack.ResetEvent();  // its run will not finish until let go
    platform::ThreadHandle run = StartManual(*slow);
    ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 0; }));
    EXPECT_FALSE(Manager().StopAllRuns(std::chrono::milliseconds(50)));
    // A fresh wait would block here for ten minutes, because the run cannot finish until
    // `giveBack` is set.
    EXPECT_FALSE(Manager().StopAllRuns(std::chrono::minutes(10))) << "the first bound holds";
    std::atomic<bool> gone{false};
    // The manager is destroyed on another thread, so that the test can still release the run if
    // the destructor does wait.
    std::thread end([&] {
        m_manager.reset();
        gone = true;
    });
    const bool endedWithoutWaiting = WaitFor([&] { return gone.load(); }, std::chrono::seconds(10));
    // Set before the join and after the result is taken: joining first could hang for as long as
    // the destructor waits for the run, and setting it earlier would hide such a wait.
    m_starter.giveBack.Set();
    end.join();
    EXPECT_TRUE(endedWithoutWaiting) << "the manager's end waited for the run again";
    EXPECT_EQ(run.Wait(20000), platform::WaitResult::Signalled);
    const std::string log = Read(m_backupLog, "backup.log");
    const size_t named = log.find("#E#PRJ#Slow#Failed stop project");
    ASSERT_NE(named, std::string::npos) << log;
    EXPECT_EQ(log.find("#E#PRJ#Slow#Failed stop project", named + 1), std::string::npos) << "named once\n" << log;
}

// Run under ThreadSanitizer: the window thread deletes projects, adds them and changes the task limit
// while limited runs take and give back slots, a worker looks projects up by name and the
// run-control thread throttles.
TEST_F(ProjectManagerTest, ProjectsAndTheTaskLimitChangeWhileRunsAreActive) {
    m_starter.useTaskSlots = true;
    std::vector<std::shared_ptr<CBkRunControl>> controls;
    for (int i = 0; i < 4; ++i)
        controls.push_back(Add("Run" + std::to_string(i)));
    for (auto& control : controls)
        StartManual(*control);
    std::atomic<bool> done{false};
    // The lookups race with adds and deletes, so a name may be found or not. The shared pointer
    // keeps a control usable even if its project is deleted between the lookup and GetStatus().
    std::thread lookups([&] {
        while (!done) {
            for (int i = 0; i < 6; ++i) {
                if (auto control = Manager().FindByName("Spare" + std::to_string(i)))
                    control->GetStatus();
            }
            Manager().GetRunningCount();
        }
    });
    for (int round = 0; round < 30; ++round) {
        // The limit cycles through 1, 2 and 3, below the four runs, so slots stay contested while
        // it changes.
        m_config.nLimitTaskAmount = 1 + round % 3;
        Manager().ApplyConfiguration(false);
        auto spare = Add("Spare" + std::to_string(round % 6));
        Manager().OnTimer();
        // `round` and `round % 6` are odd together, so Spare1, Spare3 and Spare5 are deleted in
        // the round that adds them, while the even ones are not.
        if (round % 2) {
            EXPECT_TRUE(Manager().DeleteProject(spare->GetProject())) << Manager().GetError().Text();
        }
        // Rounds 0, 5, 10, 15, 20 and 25 restart runs 0, 1, 2, 3, 0 and 1. The wait matters: a
        // start while the old run still holds the project would leave it idle.
        if (round % 5 == 0) {
            controls[round % 4]->Stop();
            controls[round % 4]->GetRunHandle().Wait(20000);
            StartManual(*controls[round % 4]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done = true;
    lookups.join();
    // Set after the lookups end. A run still waiting for a slot gets one as others release theirs,
    // then finds `finish` set and leaves at once.
    m_starter.finish.Set();
    for (auto& control : controls)
        EXPECT_EQ(control->GetRunHandle().Wait(20000), platform::WaitResult::Signalled);
    EXPECT_EQ(Manager().GetRunningCount(), 0);
    EXPECT_EQ(Manager().GetTaskSlots()->GetTaken(), 0) << "every run gave its slot back";
}
