// The power-off at the end of a run: asked for when nothing else runs, after other work has ended,
// and never while other work goes on or once the run was stopped. The power control is a stand-in
// (nothing powers off here); the real one is tested against a stand-in logind.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/shutdown/ShutdownAfterRun.h"
#include "platform/core/Sync.h"
#include "platform/power/PowerControl.h"

namespace {

class StandInPower : public platform::PowerControl {
public:
    platform::Status PowerOff() override {
        ++calls;
        return refusal.empty() ? platform::Status() : platform::Status(platform::Error("powering off", "", refusal));
    }
    int calls = 0;
    std::string refusal;
};

using LogLine = std::pair<int, std::string>;

class ShutdownTest : public ::testing::Test {
protected:
    bool ShutDown(const engine::ShutdownWait& wait) {
        return engine::ShutDownAfterRun(m_power, wait, [this](int level, const std::string& text) {
            m_log.emplace_back(level, text);
        });
    }
    // Other work that ends after the probe was asked `busyAnswers` times (never when negative).
    engine::ShutdownWait Wait(int busyAnswers, uint32_t waitMs) {
        engine::ShutdownWait wait;
        wait.otherWork = [this, busyAnswers] {
            ++m_probes;
            return busyAnswers < 0 || m_probes <= busyAnswers ? std::string("backup of Docs") : std::string();
        };
        wait.waitMs = waitMs;
        wait.pollMs = 1;
        return wait;
    }

    StandInPower m_power;
    std::vector<LogLine> m_log;
    int m_probes = 0;
};

TEST_F(ShutdownTest, NothingElseRunningPowersOffAtOnce) {
    EXPECT_TRUE(ShutDown(Wait(0, 60000)));
    EXPECT_EQ(m_power.calls, 1);
    EXPECT_EQ(m_log, (std::vector<LogLine>{{0, "ShutDownPC - Execute PC ShutDown"}}));
}

TEST_F(ShutdownTest, WaitsForOtherWorkToEndFirst) {
    EXPECT_TRUE(ShutDown(Wait(3, 600000)));
    EXPECT_EQ(m_power.calls, 1);
    EXPECT_EQ(m_probes, 4);
    EXPECT_EQ(m_log, (std::vector<LogLine>{{0, "ShutDownPC - Waiting for other tasks to end: backup of Docs"},
                                           {0, "ShutDownPC - Execute PC ShutDown"}}));
}

TEST_F(ShutdownTest, OtherWorkThatGoesOnKeepsTheComputerOnAndSaysWhy) {
    EXPECT_FALSE(ShutDown(Wait(-1, 30)));
    EXPECT_EQ(m_power.calls, 0);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[1].first, 2);
    EXPECT_NE(m_log[1].second.find("skipped"), std::string::npos) << m_log[1].second;
    EXPECT_NE(m_log[1].second.find("backup of Docs"), std::string::npos) << m_log[1].second;
}

TEST_F(ShutdownTest, StopRequestWhileWaitingKeepsTheComputerOn) {
    platform::Event stop(platform::Event::Reset::Manual);
    engine::ShutdownWait wait = Wait(-1, 3600000);
    wait.pollMs = 3600000;  // only the stop can end the wait in time
    wait.stop = &stop;
    stop.Set();
    EXPECT_FALSE(ShutDown(wait));
    EXPECT_EQ(m_power.calls, 0);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_NE(m_log[1].second.find("stopped"), std::string::npos) << m_log[1].second;
}

TEST_F(ShutdownTest, RefusedPowerOffIsLoggedAsAnErrorWithTheReason) {
    m_power.refusal = "org.freedesktop.DBus.Error.AccessDenied: Access denied";
    EXPECT_FALSE(ShutDown(Wait(0, 60000)));
    EXPECT_EQ(m_power.calls, 1);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[1].first, 3);
    EXPECT_EQ(m_log[1].second,
              "ShutDownPC - Failed ExitWindowsEx [powering off: org.freedesktop.DBus.Error.AccessDenied: Access denied]");
}

}  // namespace
