// Starts the program as a user would, each test in a home of its own: one running instance, launchers
// that forward their words to it, and what start-up and shutdown write into the logs.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "common/ProgramTextTable.h"
#include "platform/core/Host.h"
#include "projects/config/CZkBkConfig.h"
#include "shell/CQuentoBackupApp.h"
#include "shell/InstanceChannel.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnsafeProgramHomes.h"

namespace {

constexpr int kStartMs = 60000;
// A start-up's end and the program's quit after it, on a loaded machine.
constexpr int kEndMs = 180000;
// Starts tried for one held before it listens.
constexpr int kHoldAttempts = 5;

class ProgramInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = m_dir / "home";
        m_runtime = m_dir / "runtime";
        m_programHome = m_dir / "program";
        ::mkdir(m_home.c_str(), 0700);
        ::mkdir(m_runtime.c_str(), 0700);
        ::mkdir(m_programHome.c_str(), 0700);
        for (const auto& [name, value] : Environment())
            m_env.Set(name, value);
    }

    // `runtime`: another runtime folder than the test's own (another computer or log-in).
    std::vector<std::pair<std::string, std::string>> Environment(const std::string& runtime = {}) const {
        return {{"HOME", m_home},
                {"XDG_RUNTIME_DIR", runtime.empty() ? m_runtime : runtime},
                {"XDG_DATA_HOME", m_home + "/.local/share"},
                {"XDG_CONFIG_HOME", m_home + "/.config"},
                {"QUENTOBACKUP_HOME", m_programHome},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }

    void Prepare(QProcess& process, const QStringList& arguments, const std::string& runtime = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : Environment(runtime))
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(QB_PROGRAM));
        process.setArguments(arguments);
    }

    // Starts the running instance and waits until it is ready.
    void StartInstance() {
        Prepare(m_instance, {});
        m_instance.start();
        ASSERT_TRUE(m_instance.waitForStarted(kStartMs));
        ASSERT_TRUE(shell::WaitForReadyInstance(kStartMs)) << m_instance.readAllStandardError().toStdString();
    }

    struct Outcome {
        int status = -1;
        std::string errors;
    };
    // `display`: the X display the launcher is given instead of the offscreen platform ("" none).
    Outcome Launch(const QStringList& arguments, const std::string& runtime = {},
                   const std::optional<std::string>& display = std::nullopt) const {
        QProcess launcher;
        Prepare(launcher, arguments, runtime);
        if (display) {
            QProcessEnvironment env = launcher.processEnvironment();
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(name));
            if (!display->empty())
                env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(*display));
            launcher.setProcessEnvironment(env);
        }
        launcher.start();
        Outcome outcome;
        if (launcher.waitForStarted(kStartMs) && launcher.waitForFinished(kStartMs) &&
            launcher.exitStatus() == QProcess::NormalExit)
            outcome.status = launcher.exitCode();
        outcome.errors = launcher.readAllStandardError().toStdString();
        return outcome;
    }

    // The same with standard error on a terminal, as from a shell: what it wrote there.
    Outcome LaunchOnTerminal(const QStringList& arguments, const std::string& runtime = {}) const {
        Outcome outcome;
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return outcome;
        const std::string name = ::ptsname(master);
        // The terminal passes the lines as written (no carriage return before each line end).
        const int terminal = ::open(name.c_str(), O_RDWR | O_NOCTTY);
        termios mode {};
        if (terminal >= 0 && ::tcgetattr(terminal, &mode) == 0) {
            mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            ::tcsetattr(terminal, TCSANOW, &mode);
        }
        QProcess launcher;
        Prepare(launcher, arguments, runtime);
        launcher.setStandardErrorFile(QString::fromStdString(name));
        launcher.start();
        if (launcher.waitForStarted(kStartMs) && launcher.waitForFinished(kStartMs) &&
            launcher.exitStatus() == QProcess::NormalExit)
            outcome.status = launcher.exitCode();
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
            outcome.errors.append(buffer, static_cast<size_t>(got));
        if (terminal >= 0)
            ::close(terminal);
        ::close(master);
        return outcome;
    }

    // Starts the instance and stops it in its start-up: after it took the program home (its lock file
    // is there), before it listens. A start-up that got to listening first is tried again.
    bool StartHeldInStartUp() {
        m_dir.WriteFile("program/backup.log", "");  // not a first start, which opens windows of its own
        const std::string homeLock = m_programHome + "/QuentoBackup.lock";
        for (int attempt = 0; attempt < kHoldAttempts; ++attempt) {
            std::filesystem::remove(homeLock);
            std::filesystem::remove(shell::ReadySocketPath());
            Prepare(m_instance, {});
            m_instance.start();
            if (!m_instance.waitForStarted(kStartMs))
                return false;
            const auto pid = static_cast<pid_t>(m_instance.processId());
            const QDeadlineTimer deadline(kStartMs);
            while (!std::filesystem::exists(homeLock) && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (::kill(pid, SIGSTOP) != 0)
                return false;
            while (ProcessState(pid) != 'T' && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (ProcessState(pid) == 'T' && !std::filesystem::exists(shell::ReadySocketPath()))
                return true;
            m_instance.kill();
            m_instance.waitForFinished(kStartMs);
        }
        return false;
    }

    // The state letter of /proc/<pid>/stat ('T' stopped); 0 when it cannot be read.
    static char ProcessState(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const size_t name = text.rfind(')');
        return name == std::string::npos || name + 2 >= text.size() ? 0 : text[name + 2];
    }

    // True when SIGTERM waits for `pid` (a stopped process keeps what it is sent).
    static bool EndSignalWaits(pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if ((line.starts_with("ShdPnd:") || line.starts_with("SigPnd:")) &&
                (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (SIGTERM - 1))) != 0)
                return true;
        }
        return false;
    }

    void QuitInstance() {
        EXPECT_EQ(Launch({QStringLiteral("/Quit")}).status, 0);
        ASSERT_TRUE(m_instance.waitForFinished(kStartMs));
        EXPECT_EQ(m_instance.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_instance.exitCode(), 0);
    }

    std::string Log(const char* name) const { return m_dir.ReadFile("program/" + std::string(name)); }

    void TearDown() override {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.kill();
            m_instance.waitForFinished(kStartMs);
        }
    }

    testsupport::TempDir m_dir;
    std::string m_home, m_runtime, m_programHome;
    testsupport::EnvGuard m_env;
    QProcess m_instance;
};

TEST_F(ProgramInstanceTest, SecondStartEndsAndWordsReachTheRunningInstance) {
    StartInstance();

    // A second start without a word ends silently and leaves the first running.
    EXPECT_EQ(Launch({}).status, 0);
    EXPECT_EQ(m_instance.state(), QProcess::Running);

    EXPECT_EQ(Launch({QStringLiteral("/ShowMonitor")}).status, 0);
    EXPECT_EQ(Launch({QStringLiteral("/ManualStart=Proj")}).status, 0);

    // An unknown word is told by the launcher and logged by the running instance.
    const Outcome unknown = Launch({QStringLiteral("ShowMonitor")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.errors.find("Comando Descono [ShowMonitor]"), std::string::npos) << unknown.errors;
    EXPECT_NE(Log("backup.log").find("  #W#Comando Descono [ShowMonitor]\r\n"), std::string::npos);
    EXPECT_EQ(m_instance.state(), QProcess::Running);

    QuitInstance();
    EXPECT_FALSE(shell::InstanceRunning());
}

// A word is anyone's text: its control characters cannot start a log line of their own.
TEST_F(ProgramInstanceTest, ControlCharactersOfAWordAreEscapedInTheLogAndTheLauncher) {
    StartInstance();
    const Outcome unknown = Launch({QStringLiteral("Bad\r  #E#PRJ#Forged#\x1b[2J\tline")});
    EXPECT_EQ(unknown.status, 2);
    const std::string escaped = "Bad\\r  #E#PRJ#Forged#\\x1B[2J\\tline";
    EXPECT_NE(unknown.errors.find("Comando Descono [" + escaped + "]"), std::string::npos) << unknown.errors;
    QuitInstance();
    const std::string backup = Log("backup.log");
    EXPECT_NE(backup.find("  #W#Comando Descono [" + escaped + "]\r\n"), std::string::npos) << backup;
    EXPECT_EQ(backup.find("\r  #E#PRJ#Forged"), std::string::npos) << backup;
    EXPECT_EQ(backup.find('\x1b'), std::string::npos) << backup;
}

// "/Quit" says whether the instance ended: one that cannot answer (stopped here) has not.
TEST_F(ProgramInstanceTest, QuitTellsWhenTheInstanceDidNotEnd) {
    StartInstance();
    ASSERT_EQ(::kill(static_cast<pid_t>(m_instance.processId()), SIGSTOP), 0);
    const Outcome stuck = Launch({QStringLiteral("/Quit")});
    ASSERT_EQ(::kill(static_cast<pid_t>(m_instance.processId()), SIGCONT), 0);
    EXPECT_EQ(stuck.status, 3) << stuck.errors;
    const std::string notEnded = "QuentoBackup: el programa en marcha no terminó en " +
                                 std::to_string(CQuentoBackupApp::kQuitWaitMs / 1000) + " s\n";
    EXPECT_NE(stuck.errors.find(notEnded), std::string::npos)
        << stuck.errors;
    // The word reached the instance once it went on: it ends, and a later "/Quit" finds none.
    ASSERT_TRUE(m_instance.waitForFinished(kStartMs));
    EXPECT_EQ(Launch({QStringLiteral("/Quit")}).status, 0);
}

// Asked to end while its start-up is held (stopped here, as a loaded machine holds it) longer than a
// launcher waits for it to be ready: by that launcher's "/Quit", or by SIGTERM (the session ends while
// the program starts at log-in). The program keeps the request and, once it goes on, quits as it
// always does, writing its end line; the launcher sees it end. The quit was lost: the launcher gave
// up after its wait and the program ran on, and SIGTERM ended it at once without its end.
TEST_F(ProgramInstanceTest, AnEndAskedWhileTheStartUpIsHeldIsCarriedOutOnceItGoesOn) {
    for (const bool byLauncher : {true, false}) {
        SCOPED_TRACE(byLauncher ? "/Quit" : "SIGTERM");
        ASSERT_TRUE(StartHeldInStartUp());
        const auto pid = static_cast<pid_t>(m_instance.processId());
        QProcess launcher;
        if (byLauncher) {
            Prepare(launcher, {QStringLiteral("/Quit")});
            launcher.start();
            ASSERT_TRUE(launcher.waitForStarted(kStartMs));
            // Past its wait for the program to listen, the launcher leaves the quit with it.
            const QDeadlineTimer deadline(CQuentoBackupApp::kReadyTimeoutMs + kStartMs);
            while (!EndSignalWaits(pid) && !launcher.waitForFinished(50) && !deadline.hasExpired()) {
            }
            ASSERT_TRUE(EndSignalWaits(pid)) << "the launcher left nothing: " << launcher.exitCode() << " "
                                             << launcher.readAllStandardError().toStdString();
        } else {
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
        }
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        ASSERT_TRUE(m_instance.waitForFinished(kEndMs));
        EXPECT_EQ(m_instance.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_instance.exitCode(), 0);
        EXPECT_NE(Log("backup.log").find("  " + common::GetProgramText(81) + "\r\n"), std::string::npos)
            << Log("backup.log");
        if (byLauncher) {
            ASSERT_TRUE(launcher.waitForFinished(kEndMs));
            EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
        }
        EXPECT_FALSE(shell::InstanceRunning());
    }
}

// What a launcher tells on a terminal is worded in Spanish, as the windows are: a running program
// that refuses to quit because a person has a box open, and one that cannot answer (stopped here).
TEST_F(ProgramInstanceTest, TheLauncherTellsTheRunningProgramsStateInSpanish) {
    struct Case {
        const char* what;
        bool stopped;  // else a box is left open in it
        const char* word;
        int status;
        const char* line;
    };
    const Case cases[] = {
        {"busy", false, "/QuitIfIdle", 4, "QuentoBackup: el programa en marcha está ocupado y sigue en marcha\n"},
        {"no answer", true, "/ShowMonitor", 1, "QuentoBackup: el programa en marcha no respondió\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartInstance();
        const auto pid = static_cast<pid_t>(m_instance.processId());
        if (c.stopped) {
            ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        } else {
            ASSERT_EQ(Launch({QStringLiteral("/NoSuchWord")}).status, 2);  // its box stays open
        }
        const Outcome told = Launch({QString::fromUtf8(c.word)});
        if (c.stopped) {
            ASSERT_EQ(::kill(pid, SIGCONT), 0);
        }
        EXPECT_EQ(told.status, c.status) << told.errors;
        EXPECT_EQ(told.errors, c.line);
        m_instance.kill();
        ASSERT_TRUE(m_instance.waitForFinished(kStartMs));
    }
}

TEST_F(ProgramInstanceTest, StartAndShutdownLinesInBothLogs) {
    StartInstance();
    QuitInstance();
    const std::string backup = Log("backup.log");
    const std::string config = Log("config.log");
    const std::string opening = std::string(30, '=') + "\r\n";
    const std::string closing = std::string(30, '-') + "\r\n";
    for (const auto& [log, open, close] : {std::tuple{&backup, 78, 81}, std::tuple{&config, 79, 82}}) {
        const size_t start = log->find("  " + common::GetProgramText(open) + "\r\n");
        ASSERT_NE(start, std::string::npos) << *log;
        EXPECT_NE(log->rfind(opening, start), std::string::npos);
        const size_t end = log->find("  " + common::GetProgramText(close) + "\r\n");
        ASSERT_NE(end, std::string::npos) << *log;
        EXPECT_GT(end, start);
        EXPECT_NE(log->find(closing, end), std::string::npos);
    }
    // the version as the about box shows it
    EXPECT_NE(backup.find("  " + common::GetProgramText(27) + QB_VERSION_TEXT + ", " + common::GetProgramText(16) +
                          QB_VERSION_TEXT + ".0\r\n"),
              std::string::npos)
        << backup;
    EXPECT_NE(backup.find(QB_PROGRAM), std::string::npos);
    // The work folders are there.
    for (const char* folder : {"Projects", "Backup", "Plugin", "DiskImage"}) {
        struct stat info {};
        EXPECT_EQ(::stat((m_programHome + "/" + folder).c_str(), &info), 0) << folder;
    }
}

// Two programs on one program home from two runtime folders (a second computer sharing the home,
// another log-in): the second start refuses, naming the first; the lock dies with a killed holder.
TEST_F(ProgramInstanceTest, ASecondProgramOnTheHomeRefusesNamingTheFirstUntilItIsKilled) {
    const std::string otherRuntime = m_dir / "runtime-other";
    ::mkdir(otherRuntime.c_str(), 0700);
    StartInstance();
    const platform::Result<std::string> host = platform::HostName();
    ASSERT_TRUE(host);
    const std::string named = "QuentoBackup: otro QuentoBackup ya usa la carpeta del programa " + m_programHome +
                              " (equipo " + *host + ", proceso " + std::to_string(m_instance.processId()) +
                              "): solo un programa puede usarla a la vez; ciérrelo antes de iniciar este\n";

    // From a shell (a start from the desktop's menu, without a terminal, shows the text in a box).
    const Outcome second = LaunchOnTerminal({}, otherRuntime);
    EXPECT_EQ(second.status, 5) << second.errors;
    EXPECT_NE(second.errors.find(named), std::string::npos) << second.errors;
    // A word from there is refused the same way, without starting a program that would refuse.
    const Outcome word = LaunchOnTerminal({QStringLiteral("/ShowMonitor")}, otherRuntime);
    EXPECT_EQ(word.status, 5) << word.errors;
    EXPECT_EQ(word.errors, named);
    // Without a terminal and without any display to show a box on (a start from a session's
    // autostart before its desktop runs, a display named whose server is gone), the start and the
    // word still end so, the line written.
    for (const std::string display : {"", ":4093"}) {
        for (const QStringList& arguments : {QStringList(), QStringList{QStringLiteral("/ShowMonitor")}}) {
            const Outcome headless = Launch(arguments, otherRuntime, display);
            EXPECT_EQ(headless.status, 5) << display << " " << arguments.join(' ').toStdString() << ": " << headless.errors;
            EXPECT_NE(headless.errors.find(named), std::string::npos) << headless.errors;
        }
    }
    EXPECT_EQ(m_instance.state(), QProcess::Running);

    m_instance.kill();  // SIGKILL: nothing of the program's own end runs
    ASSERT_TRUE(m_instance.waitForFinished(kStartMs));
    QProcess next;
    Prepare(next, {}, otherRuntime);
    next.start();
    ASSERT_TRUE(next.waitForStarted(kStartMs));
    m_env.Set("XDG_RUNTIME_DIR", otherRuntime);
    EXPECT_TRUE(shell::WaitForReadyInstance(kStartMs)) << next.readAllStandardError().toStdString();
    EXPECT_EQ(Launch({QStringLiteral("/Quit")}, otherRuntime).status, 0);
    ASSERT_TRUE(next.waitForFinished(kStartMs));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
}

// A private folder of the program that is a link or another user's (a root start that kept a
// user's HOME finds what she put in her folders), or a lock file that cannot hold a lock: the
// start ends as for a held home, naming the path, and writes nothing through it.
TEST_F(ProgramInstanceTest, AnUnsafeHomeEndsTheStartAndNothingIsWrittenThroughIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folders need root";
    for (const testsupport::UnsafeProgramHome& unsafe : testsupport::UnsafeProgramHomes()) {
        SCOPED_TRACE(unsafe.name);
        std::filesystem::remove_all(m_programHome);
        const std::string hers = m_dir / (std::string("hers-") + unsafe.name);
        testsupport::MakeOthersFolder(hers);
        unsafe.prepare(m_programHome, hers);
        const Outcome start = LaunchOnTerminal({});  // from a shell: the text, no box
        EXPECT_EQ(start.status, CQuentoBackupApp::kStatusHomeHeld) << start.errors;
        EXPECT_EQ(start.errors.rfind(testsupport::SaidFor(unsafe, m_programHome), 0), 0u) << start.errors;
        // A word for a program that would start: a lock file that cannot hold a lock is refused
        // before anything starts (the look at it never waits on a pipe there); the rest by the
        // started program, whose end the launcher sees at once.
        const Outcome word = LaunchOnTerminal({QStringLiteral("/ShowMonitor")});
        EXPECT_EQ(word.errors.rfind(testsupport::SaidFor(unsafe, m_programHome), 0), 0u) << word.errors;
        if (std::string(unsafe.name).find("LockFile") != std::string::npos) {
            EXPECT_EQ(word.status, CQuentoBackupApp::kStatusHomeHeld) << word.errors;
        } else {
            EXPECT_EQ(word.status, 1) << word.errors;
            EXPECT_NE(word.errors.find("el programa terminó al iniciarse, sin quedar listo"), std::string::npos) << word.errors;
        }
        EXPECT_TRUE(testsupport::LeftAsShePutIt(hers));
        EXPECT_FALSE(shell::InstanceRunning());
    }
}

TEST_F(ProgramInstanceTest, QuitWithoutInstanceStartsNothing) {
    EXPECT_EQ(Launch({QStringLiteral("/Quit")}).status, 0);
    EXPECT_FALSE(shell::InstanceRunning());
    struct stat info {};
    EXPECT_NE(::stat((m_programHome + "/backup.log").c_str(), &info), 0);
}

TEST_F(ProgramInstanceTest, LauncherStartsTheProgramAndForwardsItsWord) {
    EXPECT_EQ(Launch({QStringLiteral("/ShowMonitor")}).status, 0);
    EXPECT_TRUE(shell::InstanceRunning());
    EXPECT_EQ(Launch({QStringLiteral("/Quit")}).status, 0);
    EXPECT_FALSE(shell::InstanceRunning());
}

TEST_F(ProgramInstanceTest, BackupFolderThatCannotBeMadeIsLoggedAndTheProgramFolderServes) {
    const std::string blocker = m_dir.WriteFile("program/not-a-folder", "x");
    CZkBkConfig config(m_programHome + "/QuentoBackup.ini");
    config.Load();
    config.BackupFolder = blocker + "/Backup/";
    ASSERT_TRUE(config.Save()) << config.GetError().Text();

    StartInstance();
    QuitInstance();
    const std::string backup = Log("backup.log");
    EXPECT_NE(backup.find("  #E#Failed creating folder [" + blocker + "/Backup/]\r\n"), std::string::npos) << backup;
    struct stat info {};
    EXPECT_EQ(::stat((m_programHome + "/Backup").c_str(), &info), 0);
    EXPECT_EQ(config.BackupFolder, blocker + "/Backup/");
}

}  // namespace
