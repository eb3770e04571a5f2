// The package installed on this machine as an administrator installs it, with ordinary users
// running the program on a desktop of their own (Xvfb and a window manager): an upgrade leaves
// their programs alone, a removal asks only an idle one to quit and names a busy one, and nothing a
// user's program does makes either fail. Only as root, and only where no quentobackup package is
// installed already (CI's fresh machine).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CBkScheduleItem.h"
#include "tests/installer/PackageBuild.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/support/XDesktop.h"

namespace {

constexpr int kWaitMs = 60000;

bool PackageInstalled() {
    std::string status;
    testsupport::RunProgram({"dpkg-query", "-W", "-f=${db:Status-Status}", "quentobackup"}, &status);
    return !status.empty() && status != "not-installed";
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// An ordinary user of this machine, made for the test and removed with it, running the installed
// program with a home, a runtime folder and a program home of its own, on the test's desktop.
class DesktopUser {
public:
    DesktopUser(const std::string& name, const testsupport::TempDir& dir, const QString& display)
        : m_name(name), m_base(dir / name) {
        testsupport::RunProgram({"userdel", m_name});  // one left by a test that was killed
        std::string errors;
        m_made = testsupport::RunProgram({"useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", m_name},
                                         nullptr, &errors) == 0;
        if (!m_made) {
            m_failure = "useradd " + m_name + ": " + errors;
            return;
        }
        const passwd* account = ::getpwnam(m_name.c_str());
        m_uid = account->pw_uid;
        m_gid = account->pw_gid;
        // not a first run, which would open the quick-start help in a browser
        dir.WriteFile(name + "/program/backup.log", "");
        for (const char* folder : {"", "/home", "/runtime", "/program"}) {
            ::mkdir((m_base + folder).c_str(), 0700);
            ::chmod((m_base + folder).c_str(), 0700);
        }
        Own();
        m_env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{
                 {"HOME", m_base + "/home"},
                 {"XDG_RUNTIME_DIR", m_base + "/runtime"},
                 {"QUENTOBACKUP_HOME", m_base + "/program"},
                 {"DISPLAY", display.toStdString()},
                 {"QT_QPA_PLATFORM", "xcb"}})
            m_env.insert(QString::fromLatin1(name), QString::fromStdString(value));
        m_env.remove(QStringLiteral("TMPDIR"));
        m_env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        m_env.remove(QStringLiteral("XDG_DATA_HOME"));
    }

    ~DesktopUser() {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(kWaitMs);
        }
        if (m_made)
            testsupport::RunProgram({"userdel", m_name});
    }

    bool Made() const { return m_made; }
    const std::string& Base() const { return m_base; }
    // Gives the user what the test made in their folders.
    void Own() const { testsupport::RunProgram({"chown", "-R", m_name + ":", m_base}); }
    const std::string& Failure() const { return m_failure; }
    const std::string& Name() const { return m_name; }

    // Starts the user's program without arguments, as the log-in start does; true once it listens.
    bool Start() {
        Prepare(m_program, {});
        m_program.start();
        return m_program.waitForStarted(kWaitMs) &&
               testsupport::WaitFor([this] { return Listening(); }, std::chrono::milliseconds(kWaitMs));
    }
    // Runs the program with a command word as the user; its exit status.
    int Send(const QString& word) {
        QProcess launcher;
        Prepare(launcher, {word});
        launcher.start();
        return launcher.waitForFinished(kWaitMs) && launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode()
                                                                                                   : -1;
    }
    QProcess& Program() { return m_program; }
    // What the program said, and how it ended if it did: for a failure's message.
    std::string Told() {
        return m_program.errorString().toStdString() + "; " + m_program.readAllStandardError().toStdString() +
               m_program.readAllStandardOutput().toStdString();
    }

private:
    // The socket the running program listens on accepts a connection.
    bool Listening() const {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(m_base + "/runtime/QuentoBackupInstEventFr"));
        const bool connected = socket.waitForConnected(200);
        socket.abort();
        return connected;
    }

    void Prepare(QProcess& process, const QStringList& arguments) const {
        process.setProcessEnvironment(m_env);
        process.setWorkingDirectory(QString::fromStdString(m_base + "/home"));
        process.setProgram(QStringLiteral("setpriv"));
        process.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid),
                                         QStringLiteral("--init-groups"), QStringLiteral("--"),
                                         QStringLiteral("/usr/bin/QuentoBackup")} +
                             arguments);
    }

    std::string m_name, m_base, m_failure;
    bool m_made = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QProcessEnvironment m_env;
    QProcess m_program;
};

class PackageInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "installing a package needs root";
        if (PackageInstalled())
            GTEST_SKIP() << "a quentobackup package is installed on this machine already; it is left alone";
        m_package = installertest::BuiltPackage(&m_why);
        if (m_package.empty())
            GTEST_SKIP() << m_why;
        m_installed = true;
        // every user reaches their own folders below the test's
        ::chmod(m_dir.Path().c_str(), 0711);
    }

    void TearDown() override {
        if (m_installed && PackageInstalled())
            testsupport::RunProgram({"dpkg", "--purge", "quentobackup"});
    }

    // dpkg refuses at once while another package tool holds its lock (an unattended upgrade, another
    // install on a shared machine): wait for the lock to be free, within a bound such a tool meets.
    int Dpkg(const std::vector<std::string>& arguments, std::string* output) const {
        std::vector<std::string> argv{"dpkg"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        for (;;) {
            output->clear();
            const int status = testsupport::RunProgram(argv, output, output);
            if (status != 2 || output->find("lock was locked by another process") == std::string::npos ||
                std::chrono::steady_clock::now() > giveUp)
                return status;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }

    testsupport::TempDir m_dir;
    std::string m_package, m_why;
    bool m_installed = false;
};

TEST_F(PackageInstallTest, UpgradeLeavesProgramsAloneRemovalAsksOnlyIdleOnes) {
    std::string output;
    ASSERT_EQ(Dpkg({"--install", m_package}, &output), 0) << output;
    // the shared files are every user's to read, nobody's but root's to change
    const std::string shared = "/usr/share/quentobackup";
    EXPECT_EQ(ModeOf(shared), 0755u);
    EXPECT_EQ(ModeOf(shared + "/templates"), 0755u);
    // every user's session starts the program
    const std::string autostart = "/etc/xdg/autostart/quentobackup.desktop";
    EXPECT_EQ(ModeOf(autostart), 0644u);
    if (testsupport::HasProgram("desktop-file-validate")) {
        EXPECT_EQ(testsupport::RunProgram({"desktop-file-validate", autostart}, &output, &output), 0) << output;
    }

    testsupport::XDesktop desktop;
    if (!desktop.Started())
        GTEST_SKIP() << desktop.Failure().toStdString();
    DesktopUser idle("qbtestidle", m_dir, desktop.Display());
    DesktopUser busy("qbtestbusy", m_dir, desktop.Display());
    ASSERT_TRUE(idle.Made()) << idle.Failure();
    ASSERT_TRUE(busy.Made()) << busy.Failure();
    ASSERT_TRUE(idle.Start()) << idle.Told();
    ASSERT_TRUE(busy.Start()) << busy.Told();
    // a box open (an unknown word's) keeps a program busy
    EXPECT_EQ(busy.Send(QStringLiteral("/NoSuchWord")), 2);

    // An upgrade (and a reinstall) asks nothing of the running programs: they go on.
    std::string why;
    const std::string upgrade = installertest::UpgradePackage(&why);
    ASSERT_FALSE(upgrade.empty()) << why;
    ASSERT_EQ(Dpkg({"--install", upgrade}, &output), 0) << output;
    EXPECT_EQ(output.find("QuentoBackup of"), std::string::npos) << output;
    ASSERT_EQ(Dpkg({"--install", upgrade}, &output), 0) << output;
    EXPECT_EQ(output.find("QuentoBackup of"), std::string::npos) << output;
    EXPECT_EQ(idle.Program().state(), QProcess::Running);
    EXPECT_EQ(busy.Program().state(), QProcess::Running);

    // A removal: the idle program quits, the busy one is named and goes on, and the removal succeeds.
    ASSERT_EQ(Dpkg({"--remove", "quentobackup"}, &output), 0) << output;
    EXPECT_NE(output.find("QuentoBackup of qbtestidle was idle and has quit"), std::string::npos) << output;
    EXPECT_NE(output.find("QuentoBackup of qbtestbusy is busy"), std::string::npos) << output;
    EXPECT_TRUE(idle.Program().waitForFinished(kWaitMs));
    EXPECT_EQ(idle.Program().exitCode(), 0);
    EXPECT_EQ(busy.Program().state(), QProcess::Running);
    EXPECT_EQ(ModeOf("/usr/bin/QuentoBackup"), 0u);

    ASSERT_EQ(Dpkg({"--purge", "quentobackup"}, &output), 0) << output;
    EXPECT_FALSE(PackageInstalled());
    EXPECT_EQ(ModeOf(autostart), 0u);
    // the users' program homes stay
    EXPECT_NE(ModeOf(m_dir / "qbtestidle/program/QuentoBackup.ini"), 0u);
}

// A backup that runs while the package is upgraded completes: its program goes on from the files it
// has open, and nothing asks it to quit.
TEST_F(PackageInstallTest, ABackupRunningThroughAnUpgradeCompletes) {
    std::string output;
    ASSERT_EQ(Dpkg({"--install", m_package}, &output), 0) << output;
    testsupport::XDesktop desktop;
    if (!desktop.Started())
        GTEST_SKIP() << desktop.Failure().toStdString();
    DesktopUser user("qbtestrun", m_dir, desktop.Display());
    ASSERT_TRUE(user.Made()) << user.Failure();

    // Files that do not compress, so that the run lasts through the upgrade.
    std::string noise;
    for (uint32_t state = 2463534242u; noise.size() < (4u << 20);) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        noise.append(reinterpret_cast<const char*>(&state), sizeof state);
    }
    for (int i = 0; i < 24; ++i)
        m_dir.WriteFile("qbtestrun/home/data/file" + std::to_string(i) + ".bin", noise + std::to_string(i));
    // Its project: the data folder into the backup folder, every day at a minute 30 to 90 s ahead.
    for (const char* folder : {"/program/Projects", "/program/Projects/Nightly"})
        ::mkdir((user.Base() + folder).c_str(), 0700);
    {
        CBkProject project(user.Base() + "/program/Projects/Nightly");
        project.Actions.bOnErrorEMail = false;
        project.Actions.bOnErrorMsg = false;
        project.bEnableLocked = false;
        project.Target.iTargetType = projects::TargetType::BackupFolder;
        auto root = std::make_unique<CBkRootItem>(&project);
        ASSERT_TRUE(root->SetRootPath(user.Base() + "/home/data/").Ok());
        root->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
        project.AddRoot(std::move(root));
        const platform::LocalFields now = (platform::Time::Now() + 90).Breakdown();
        CBkScheduleItem entry;
        entry.Kind = projects::ScheduleKind::Weekly;
        entry.Day = 127;
        entry.Time = platform::Time::FromLocal(2001, 1, 1, now.hour, now.minute);
        entry.BackupType = projects::ScheduleBackup::Full;
        project.AddScheduleItem(entry);
        ASSERT_TRUE(project.Save()) << project.GetError().Text();
    }
    user.Own();
    ASSERT_TRUE(user.Start()) << user.Told();
    const std::string log = user.Base() + "/program/backup.log";
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return testsupport::ReadWholeFile(log).find("Thread start - OK") != std::string::npos; },
        std::chrono::seconds(150)))
        << testsupport::ReadWholeFile(log);

    std::string why;
    const std::string upgrade = installertest::UpgradePackage(&why);
    ASSERT_FALSE(upgrade.empty()) << why;
    ASSERT_EQ(Dpkg({"--install", upgrade}, &output), 0) << output;
    const bool upgradedDuringTheRun = testsupport::ReadWholeFile(log).find("Backup exitoso de archiv [") == std::string::npos;

    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return testsupport::ReadWholeFile(log).find("Backup exitoso de archiv [") != std::string::npos; },
        std::chrono::seconds(300)))
        << testsupport::ReadWholeFile(log);
    EXPECT_EQ(user.Program().state(), QProcess::Running);
    if (!upgradedDuringTheRun)
        std::printf("note: the backup ended before the upgrade did; it still completed\n");
}

// Nothing a user does makes a removal fail: a program that is stopped does not answer, and the
// removal goes on without it within its bounded wait.
TEST_F(PackageInstallTest, RemovalNeverFailsBecauseOfAUsersProgram) {
    std::string output;
    ASSERT_EQ(Dpkg({"--install", m_package}, &output), 0) << output;
    testsupport::XDesktop desktop;
    if (!desktop.Started())
        GTEST_SKIP() << desktop.Failure().toStdString();
    DesktopUser stopped("qbteststop", m_dir, desktop.Display());
    ASSERT_TRUE(stopped.Made()) << stopped.Failure();
    ASSERT_TRUE(stopped.Start()) << stopped.Told();
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.Program().processId()), SIGSTOP), 0);
    ASSERT_EQ(Dpkg({"--remove", "quentobackup"}, &output), 0) << output;
    // named, and not taken for one that quit (the request waits in its socket until it goes on)
    EXPECT_NE(output.find("QuentoBackup of qbteststop "), std::string::npos) << output;
    EXPECT_EQ(output.find("QuentoBackup of qbteststop was idle and has quit"), std::string::npos) << output;
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.Program().processId()), SIGCONT), 0);
}

}  // namespace
