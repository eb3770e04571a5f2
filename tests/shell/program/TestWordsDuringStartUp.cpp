// Command words sent while the program is still starting (the package's scripts, a second click on
// the desktop entry and the log-in start all send them at such moments): each is carried out once
// the program is up. Every program runs in a home of its own; a batch of them starts at once and
// each gets its word at its own moment of the start-up.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/widgets/WindowLayout.h"
#include "shell/CQuentoBackupApp.h"
#include "tests/support/TempDir.h"

namespace {

// Beyond a launcher's own bounds (a start, then an answer), which a loaded machine may use up.
constexpr int kWaitMs = 180000;
// Moments after the start, 0 to 2 s by tenths.
constexpr int kMoments = 21;
constexpr int kStepMs = 100;
// Programs started at once.
constexpr int kBatch = 7;

// One program of its own: home, runtime folder and program home. Not a first run (the first run
// opens windows of its own).
class OwnProgram {
public:
    explicit OwnProgram(const testsupport::TempDir& dir, int index) : m_base(dir / ("user" + std::to_string(index))) {
        const std::string& base = m_base;
        for (const char* folder : {"", "/home", "/runtime", "/program"})
            ::mkdir((base + folder).c_str(), 0700);
        dir.WriteFile("user" + std::to_string(index) + "/program/backup.log", "");
        m_env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{
                 {"HOME", base + "/home"},
                 {"XDG_RUNTIME_DIR", base + "/runtime"},
                 {"XDG_DATA_HOME", base + "/home/.local/share"},
                 {"XDG_CONFIG_HOME", base + "/home/.config"},
                 {"QUENTOBACKUP_HOME", base + "/program"},
                 {"QT_QPA_PLATFORM", "offscreen"}})
            m_env.insert(QString::fromLatin1(name), QString::fromStdString(value));
    }

    void Prepare(QProcess& process, const QStringList& arguments) const {
        process.setProcessEnvironment(m_env);
        process.setProgram(QStringLiteral(QB_PROGRAM));
        process.setArguments(arguments);
    }

    // The launcher's exit status, -1 when it did not end.
    int Finish(QProcess& launcher) {
        if (!launcher.waitForFinished(kWaitMs) || launcher.exitStatus() != QProcess::NormalExit)
            return -1;
        m_errors += launcher.readAllStandardError().toStdString();
        return launcher.exitCode();
    }

    // The window layouts the program saved as it ended.
    std::string SavedLayouts() const { return testsupport::ReadWholeFile(m_base + "/program/" + gui::kAppSettingsFileName); }

    QProcess instance;
    QProcess launcher;
    std::string m_errors;

private:
    std::string m_base;
    QProcessEnvironment m_env;
};

// A launcher's "/Quit" waits a bounded time for the program to end and says when it has not yet:
// with a batch of programs ending at once on a loaded machine that is an honest answer, and the
// program's own end is checked apart.
bool QuitTaken(int status) { return status == 0 || status == CQuentoBackupApp::kStatusQuitTimedOut; }

// Starts kBatch programs at once and sends `word` to the i-th at moment first + i; then, unless the
// word ends the program, "/Quit". Every word must have been taken and every program must end.
void SendDuringStartUp(const QString& word, int first) {
    testsupport::TempDir dir;
    std::vector<std::unique_ptr<OwnProgram>> programs;
    const int count = std::min(kBatch, kMoments - first);
    for (int i = 0; i < count; ++i) {
        programs.push_back(std::make_unique<OwnProgram>(dir, i));
        programs.back()->Prepare(programs.back()->instance, {});
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto& program : programs)
        program->instance.start();
    for (auto& program : programs)
        ASSERT_TRUE(program->instance.waitForStarted(kWaitMs));
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds((first + i) * kStepMs));
        programs[i]->Prepare(programs[i]->launcher, {word});
        programs[i]->launcher.start();
    }
    const bool quits = word == QStringLiteral("/Quit");
    for (int i = 0; i < count; ++i) {
        OwnProgram& program = *programs[i];
        const int moment = (first + i) * kStepMs;
        const int status = program.Finish(program.launcher);
        if (quits)
            EXPECT_TRUE(QuitTaken(status)) << status << " /Quit at " << moment << " ms: " << program.m_errors;
        else
            EXPECT_EQ(status, 0) << word.toStdString() << " at " << moment << " ms: " << program.m_errors;
        if (!quits) {
            EXPECT_EQ(program.instance.state(), QProcess::Running) << "at " << moment << " ms";
            QProcess quit;
            program.Prepare(quit, {QStringLiteral("/Quit")});
            quit.start();
            const int quitStatus = program.Finish(quit);
            EXPECT_TRUE(QuitTaken(quitStatus)) << quitStatus << " at " << moment << " ms: " << program.m_errors;
        }
        EXPECT_TRUE(program.instance.waitForFinished(kWaitMs))
            << word.toStdString() << " at " << moment << " ms, launcher " << status << ": " << program.m_errors;
        EXPECT_EQ(program.instance.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.instance.exitCode(), 0);
        // the monitor was open: its placement was saved as it closed
        if (!quits) {
            EXPECT_NE(program.SavedLayouts().find("[BkMonitor]"), std::string::npos) << "at " << moment << " ms";
        }
        if (program.instance.state() != QProcess::NotRunning) {
            program.instance.kill();
            program.instance.waitForFinished(kWaitMs);
        }
    }
}

TEST(WordsDuringStartUp, QuitIsCarriedOutWhenEverItArrives) {
    for (int first = 0; first < kMoments; first += kBatch)
        SendDuringStartUp(QStringLiteral("/Quit"), first);
}

TEST(WordsDuringStartUp, ShowMonitorIsCarriedOutWhenEverItArrives) {
    for (int first = 0; first < kMoments; first += kBatch)
        SendDuringStartUp(QStringLiteral("/ShowMonitor"), first);
}

}  // namespace
