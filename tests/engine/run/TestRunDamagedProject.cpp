// The runs of a project whose file cannot be read whole, for each damaged file of the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/engine/run/RecordingNoticeSink.h"
#include "tests/engine/run/StandInRun.h"
#include "tests/support/DamagedProjectFile.h"

using testsupport::RunOutcome;

namespace {

class RunDamagedProjectTest : public testsupport::StandInRunTest {
protected:
    RunDamagedProjectTest() { m_previousSink = engine::InstallResultMessageSink(m_sink); }
    void TearDown() override {
        StandInRunTest::TearDown();
        engine::InstallResultMessageSink(m_previousSink);
    }

    std::shared_ptr<testsupport::RecordingNoticeSink> m_sink = std::make_shared<testsupport::RecordingNoticeSink>();
    std::shared_ptr<engine::ResultMessageSink> m_previousSink;
};

// A project that cannot be read whole stays listed, and each of its runs, as its schedule starts it
// or as the monitor does, fails naming the damage: in the log, in the run's worst message and in its
// result notice. Its file keeps its bytes.
TEST_F(RunDamagedProjectTest, EachRunFailsNamingTheDamage) {
    std::vector<testsupport::DamagedProjectCase> cases = testsupport::DamagedProjectFiles();
    std::erase_if(cases, [](const auto& c) { return !c.Damaged(); });
    for (const auto& c : cases)
        dir.WriteFile("Projects/" + c.name + "/project.cfg", c.text);
    ASSERT_TRUE(manager->LoadAllProjects());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<CBkRunControl> control = manager->FindByName(c.name);
        ASSERT_TRUE(control);
        const std::string file = dir / ("Projects/" + c.name + "/project.cfg");
        for (const int32_t schedule : {1765500001, 0}) {
            starter.Forget(c.name);
            const RunOutcome outcome = WaitForEnd(Start(*control, schedule), c.name);
            EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
            EXPECT_TRUE(outcome.worstMessage.starts_with("No se pueden leer los ajustes del proyecto: ")) << outcome.worstMessage;
            EXPECT_NE(outcome.worstMessage.find(file + ": " + c.Told()), std::string::npos) << outcome.worstMessage;
        }
        EXPECT_TRUE(Logged(c.Told())) << Log();
        EXPECT_EQ(dir.ReadFile("Projects/" + c.name + "/project.cfg"), c.text);
        // The notice breaks its long lines: the damage is looked for in its words.
        const auto words = [](std::string text) {
            std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n'; });
            return text;
        };
        std::lock_guard lock(m_sink->mutex);
        const auto told = std::count_if(m_sink->items.begin(), m_sink->items.end(), [&](const auto& item) {
            return item->title == "QuentoBackup: ERROR en la copia de seguridad del proyecto " + c.name &&
                   words(item->text).find(words(c.Told())) != std::string::npos;
        });
        EXPECT_EQ(told, 2);
    }
}

}  // namespace
