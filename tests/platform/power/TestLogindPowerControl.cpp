// The power-off request over D-Bus, against a stand-in for logind on a private bus of this test:
// the call logind gets, its refusal, and no logind at all.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/power/PowerControl.h"
#include "tests/support/MappedLibraries.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;

namespace {

constexpr int kStartTimeoutMs = 30000;

// Reads the first line a child prints, bounded.
QByteArray FirstLine(QProcess& process) {
    QByteArray line;
    while (!line.endsWith('\n') && process.waitForReadyRead(kStartTimeoutMs))
        line += process.readLine();
    return line.trimmed();
}

void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

class LogindPowerControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The program always has its application object; the bus and logind run as its processes.
        static int argc = 1;
        static char name[] = "tests_platform_power";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override {
        const std::string config = m_dir.WriteFile("bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=" + m_dir.Path() + "</listen>\n"
            "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/></policy>\n"
            "</busconfig>\n");
        m_bus.start("dbus-daemon", {"--nofork", "--nopidfile", "--print-address=1",
                                    QString::fromStdString("--config-file=" + config)});
        ASSERT_TRUE(m_bus.waitForStarted(kStartTimeoutMs)) << "dbus-daemon: " << m_bus.errorString().toStdString();
        m_address = FirstLine(m_bus).toStdString();
        ASSERT_FALSE(m_address.empty()) << m_bus.readAllStandardError().toStdString();
    }

    void TearDown() override {
        Stop(m_logind);
        Stop(m_bus);
    }

    void StartFakeLogind(bool refuse) {
        QStringList args{QString::fromStdString(m_address), QString::fromStdString(CallsFile())};
        if (refuse)
            args << "--refuse";
        m_logind.start(QB_FAKE_LOGIND, args);
        ASSERT_TRUE(m_logind.waitForStarted(kStartTimeoutMs));
        ASSERT_EQ(FirstLine(m_logind), "READY") << m_logind.readAllStandardError().toStdString();
    }

    std::string CallsFile() const { return m_dir / "calls.txt"; }
    std::string Calls() const { return m_dir.ReadFile("calls.txt"); }

    TempDir m_dir;
    QProcess m_bus;
    QProcess m_logind;
    std::string m_address;
};

TEST_F(LogindPowerControlTest, AsksLogindToPowerOffWithoutAskingTheUser) {
    StartFakeLogind(false);
    platform::LogindPowerControl power(m_address);
    // From a thread of its own, as a backup run asks.
    platform::Status status;
    std::thread run([&] { status = power.PowerOff(); });
    run.join();
    EXPECT_TRUE(status.Ok()) << status.GetError().Text();
    EXPECT_EQ(Calls(), "PowerOff false\n");
}

TEST_F(LogindPowerControlTest, RefusalComesBackWithLogindsReason) {
    StartFakeLogind(true);
    platform::LogindPowerControl power(m_address);
    const platform::Status status = power.PowerOff();
    ASSERT_FALSE(status.Ok());
    const std::string text = status.GetError().Text();
    EXPECT_NE(text.find("power the computer off"), std::string::npos) << text;
    EXPECT_NE(text.find("org.freedesktop.DBus.Error.AccessDenied"), std::string::npos) << text;
    EXPECT_NE(text.find("Access denied to power off"), std::string::npos) << text;
    EXPECT_EQ(Calls(), "PowerOff false\n");
}

TEST_F(LogindPowerControlTest, NoLogindOrNoBusIsAFailureWithTheReason) {
    platform::LogindPowerControl noService(m_address);
    const platform::Status status = noService.PowerOff();
    ASSERT_FALSE(status.Ok());
    EXPECT_NE(status.GetError().Text().find("ServiceUnknown"), std::string::npos) << status.GetError().Text();

    platform::LogindPowerControl noBus("unix:path=" + (m_dir / "no-bus-here"));
    const platform::Status noBusStatus = noBus.PowerOff();
    ASSERT_FALSE(noBusStatus.Ok());
    EXPECT_NE(noBusStatus.GetError().Text().find("no connection to the bus"), std::string::npos)
        << noBusStatus.GetError().Text();
    EXPECT_EQ(Calls(), "");
}

// 0 when the bus library was mapped only once a power-off was asked for; the process ends right
// after (a death test's child).
int AskForThePowerOff() {
    if (testsupport::LibraryMapped("libdbus-1.so"))
        return 1;
    TempDir dir;
    platform::LogindPowerControl noBus("unix:path=" + (dir / "no-bus-here"));
    if (noBus.PowerOff().Ok())
        return 2;
    return testsupport::LibraryMapped("libdbus-1.so") ? 0 : 3;
}

// The bus library and those it brings with it are mapped when the power-off is asked for, not at
// start: every backup run would hold their pages. Run in a process of its own, which has asked for
// nothing before.
TEST(BusLibrary, IsLoadedWhenThePowerOffIsAskedFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(AskForThePowerOff()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
