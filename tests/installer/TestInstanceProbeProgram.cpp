// The running-instance probe against the program itself: started by the test (offscreen, in a
// home of its own), asked through the host while it runs and after it quit.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/InstanceChannel.h"
#include "tests/installer/PluginLibraries.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kStartMs = 60000;

class InstanceProbeProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"home", "runtime", "program"})
            m_dir.WriteFile(std::string(folder) + "/.keep", "");
        ASSERT_EQ(::chmod((m_dir / "runtime").c_str(), 0700), 0);
        for (const auto& [name, value] : Environment())
            m_env.Set(name, value);
    }

    std::vector<std::pair<std::string, std::string>> Environment() const {
        return {{"HOME", m_dir / "home"},
                {"XDG_RUNTIME_DIR", m_dir / "runtime"},
                {"XDG_DATA_HOME", m_dir / "home/.local/share"},
                {"XDG_CONFIG_HOME", m_dir / "home/.config"},
                {"QUENTOBACKUP_HOME", m_dir / "program"},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }

    // What the probe answers for the program's path and a mode, asked as the scripts ask.
    std::string Probe(const std::string& mode) const {
        std::string output, errors;
        const int status = testsupport::RunProgram(
            {installertest::kHost, installertest::kZkIExDll, "ZkCheckInstance", QB_PROGRAM, mode}, &output, &errors);
        return status == 0 ? output : "status " + std::to_string(status) + ": " + errors;
    }

    void TearDown() override {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.kill();
            m_instance.waitForFinished(kStartMs);
        }
    }

    testsupport::TempDir m_dir;
    testsupport::EnvGuard m_env;
    QProcess m_instance;
};

TEST_F(InstanceProbeProgramTest, RunningWhileTheProgramRunsNotAfterItQuit) {
    EXPECT_EQ(Probe("0"), "0\n");

    m_instance.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    m_instance.setProgram(QStringLiteral(QB_PROGRAM));
    m_instance.start();
    ASSERT_TRUE(m_instance.waitForStarted(kStartMs));
    ASSERT_TRUE(shell::WaitForReadyInstance(kStartMs)) << m_instance.readAllStandardError().toStdString();

    EXPECT_EQ(Probe("0"), "1\n");
    EXPECT_EQ(Probe("0"), "1\n");  // the probe takes nothing from the instance
    EXPECT_EQ(Probe("1"), "0\n");
    EXPECT_EQ(Probe("2"), "0\n");

    std::string errors;
    EXPECT_EQ(testsupport::RunProgram({QB_PROGRAM, "/Quit"}, nullptr, &errors), 0) << errors;
    ASSERT_TRUE(m_instance.waitForFinished(kStartMs));
    EXPECT_EQ(Probe("0"), "0\n");
}

}  // namespace
