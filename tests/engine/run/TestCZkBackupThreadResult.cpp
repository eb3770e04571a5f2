// The end of a run: the notices report the run's own result (also when the e-mail cannot go out),
// and the power-off comes whatever the result, but never while another backup runs.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/ProgramTextTable.h"
#include "engine/notices/ResultMessageSink.h"
#include "engine/worker/CZkBackupThreadException.h"
#include "engine/shutdown/RunPowerControl.h"
#include "tests/engine/run/RecordingNoticeSink.h"
#include "tests/engine/run/StandInRun.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using testsupport::StandInRun;
using testsupport::WaitFor;
namespace fs = std::filesystem;

namespace {

// Counts the requests and leaves the computer on. The counter is atomic because runs work on
// threads of their own while the test reads it.
class StandInPower : public platform::PowerControl {
public:
    platform::Status PowerOff() override {
        ++calls;
        return {};
    }
    std::atomic<int> calls{0};
};

// Puts a recording notice sink and the counting power control in place of the installed ones for
// the length of a test. Both are installed for the whole program, so the previous ones are kept
// and put back.
class RunEndTest : public testsupport::StandInRunTest {
protected:
    RunEndTest() {
        m_previousSink = engine::InstallResultMessageSink(m_sink);
        m_previousPower = engine::InstallPowerControl(m_power);
        // Runs of "Busy" work until told to finish; every other run finishes at once, or as told.
        starter.collect = [this](StandInRun& run) {
            // Busy is the one project that stays at work, which gives the power-off tests another
            // backup to wait for.
            if (run.GetProject().GetName() == "Busy")
                run.WorkUntilFinished();
            else if (m_collect)
                m_collect(run);
        };
    }
    void TearDown() override {
        StandInRunTest::TearDown();
        engine::InstallResultMessageSink(m_previousSink);
        engine::InstallPowerControl(m_previousPower);
    }

    std::shared_ptr<CBkRunControl> AddProject(const std::string& name, const CBkProjectActions& actions) {
        return RunHome::AddProject(name, [&](CBkProject& project) { project.Actions = actions; });
    }
    // Takes the sink's mutex itself, so a test must call it before it locks that mutex.
    std::vector<std::string> Titles() {
        std::lock_guard lock(m_sink->mutex);
        std::vector<std::string> titles;
        for (const auto& item : m_sink->items)
            titles.push_back(item->title);
        return titles;
    }

    // Read on the run's thread without a lock, so a test sets it before it starts the run.
    std::function<void(StandInRun&)> m_collect;
    // The initialisers of this and the next member run before the constructor's body, which
    // installs both objects.
    std::shared_ptr<testsupport::RecordingNoticeSink> m_sink = std::make_shared<testsupport::RecordingNoticeSink>();
    std::shared_ptr<StandInPower> m_power = std::make_shared<StandInPower>();
    std::shared_ptr<engine::ResultMessageSink> m_previousSink;
    std::shared_ptr<platform::PowerControl> m_previousPower;
};

// Sets each notice switch, also the ones that stay off, so no test depends on the defaults of
// CBkProjectActions. Notify(false, false, false, true), for example, asks for the power-off and no
// notice at all.
CBkProjectActions Notify(bool onError, bool onComplete, bool email = false, bool shutDown = false) {
    CBkProjectActions actions;
    actions.bOnErrorMsg = onError;
    actions.bOnCompleteMsg = onComplete;
    actions.bOnWarningMsg = false;
    actions.bOnErrorEMail = false;
    actions.bOnCompleteEMail = email;
    actions.bOnWarningEMail = false;
    actions.bShutDown = shutDown;
    return actions;
}

// Good asks for a notice on completion and gets that one; Bad asks for one on errors alone, and
// its notice carries the message the run failed with.
TEST_F(RunEndTest, WindowNoticeReportsTheRunsResult) {
    auto good = AddProject("Good", Notify(true, true));
    auto bad = AddProject("Bad", Notify(true, false));
    m_collect = [](StandInRun& run) {
        if (run.GetProject().GetName() == "Bad")
            run.FailWith("Error al renombrar [/srv/Bad.zip]");
    };
    EXPECT_EQ(RunToEnd(*good).result, 0);
    EXPECT_EQ(RunToEnd(*bad).result, -4);

    std::lock_guard lock(m_sink->mutex);
    // Stops the test when the number is wrong, because the lines below index both items.
    ASSERT_EQ(m_sink->items.size(), 2u);
    EXPECT_EQ(m_sink->items[0]->title, "QuentoBackup: copia de seguridad del proyecto Good finalizada");
    EXPECT_NE(m_sink->items[0]->text.find(common::GetProgramText(99)), std::string::npos) << m_sink->items[0]->text;
    EXPECT_EQ(m_sink->items[1]->title, "QuentoBackup: ERROR en la copia de seguridad del proyecto Bad");
    // The failure message must follow program text 100 directly on the next line.
    EXPECT_NE(m_sink->items[1]->text.find(common::GetProgramText(100) + "\r\nError al renombrar [/srv/Bad.zip]"),
              std::string::npos)
        << m_sink->items[1]->text;
}

// A window notice that no window could take is logged as an error in Spanish, its reason too; the
// run keeps its result.
TEST_F(RunEndTest, AWindowNoticeNotTakenIsLoggedInSpanish) {
    struct RefusingSink : engine::ResultMessageSink {
        void PostResultMessage(std::unique_ptr<CBkResultMsgItem>) override { throw std::bad_alloc(); }
    };
    // Replaces the recording sink for this test. The teardown still puts back the right one, since
    // m_previousSink was kept before either was installed.
    engine::InstallResultMessageSink(std::make_shared<RefusingSink>());
    auto control = AddProject("Docs", Notify(false, true));
    EXPECT_EQ(RunToEnd(*control).result, 0);
    // The bad_alloc thrown by the sink reaches the log as a Spanish reason, not as the exception's
    // own text.
    EXPECT_NE(Log().find("#E#PRJ#Docs#No se pudo pasar la notificación a la ventana de resultados: no queda memoria"),
              std::string::npos)
        << Log();
}

// Runs the same project twice, first against a local test server and then against a port where the
// connection is refused.
TEST_F(RunEndTest, EmailGoesOutAndOneThatCannotIsLoggedWhileTheRunKeepsItsResult) {
    testsupport::TempDir mailDir;
    testsupport::SmtpTestServer server({}, mailDir.Path());
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    // A reference into the configuration: the port changed further down reaches the second run
    // without another apply.
    CZkBkNotifyAccount& account = config.NotifyAccount;
    account.sSmtpServer = "127.0.0.1";
    account.iSmtpPort = server.Port();
    account.sEMailAddr = "copias@corvane.test";
    account.sAdminEMail = "admin@corvane.test";
    CBkProjectActions actions = Notify(false, true, true);
    actions.sNotifyEMail = "ana@corvane.test";  // the project's own address gets it too
    auto control = AddProject("Docs", actions);

    EXPECT_EQ(RunToEnd(*control).result, 0);
    ASSERT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(server.Messages()[0].Header("Subject"), "QuentoBackup: copia de seguridad del proyecto Docs finalizada");
    // One message goes to both addresses, the administrator's first and then the project's own.
    EXPECT_EQ(server.Messages()[0].rcptTos, (std::vector<std::string>{"admin@corvane.test", "ana@corvane.test"}));
    EXPECT_NE(Log().find("#N#PRJ#Docs#" + common::GetProgramText(104)), std::string::npos);

    // Nothing listens there now: the mail fails, the run does not.
    account.iSmtpPort = 1;
    starter.Forget("Docs");
    const testsupport::RunOutcome outcome = RunToEnd(*control);
    EXPECT_EQ(outcome.result, 0);
    // The mail is sent after the result is settled, so its failure raises the error count but
    // leaves the result at 0 and the failed bit clear.
    EXPECT_EQ(outcome.errors, 1) << "the failed mail counts as an error of the run";
    EXPECT_EQ(control->GetState() & CBkRunControl::kFailed, 0u);
    const std::string log = Log();
    EXPECT_NE(log.find("#E#PRJ#Docs#No se pudo enviar la notificación por correo electrónico: no se puede conectar con el "
                       "servidor de correo 127.0.0.1:1: el otro equipo rechazó la conexión"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("#N#PRJ#Docs#Critical resource - Smtp - Release"), std::string::npos);
    // Both runs completed, so the second notice has the same title as the first although its mail
    // failed.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"QuentoBackup: copia de seguridad del proyecto Docs finalizada",
                                                  "QuentoBackup: copia de seguridad del proyecto Docs finalizada"}));
    // The window notice was built before the mail failed: it tells of no error.
    std::lock_guard lock(m_sink->mutex);
    EXPECT_NE(m_sink->items[1]->text.find("Errores:\t0"), std::string::npos) << m_sink->items[1]->text;
}

// Quiet shows that nothing is switched off unasked; Off is cancelled and still powers off.
TEST_F(RunEndTest, PowerOffComesWhateverTheResultOnlyWhenAskedFor) {
    auto quiet = AddProject("Quiet", Notify(false, false));
    auto off = AddProject("Off", Notify(false, false, false, true));
    m_collect = [](StandInRun& run) {
        if (run.GetProject().GetName() == "Off") {
            // Set before the throw, because the exception alone would end the run with
            // kResultRunException and not with the -2 checked below.
            run.SetResult(CZkBackupThread::kResultCancelled);
            throw CZkBackupThreadException(CZkBackupThread::kCancelText);
        }
    };
    RunToEnd(*quiet);
    EXPECT_EQ(m_power->calls, 0);
    EXPECT_EQ(RunToEnd(*off).result, -2);
    EXPECT_EQ(m_power->calls, 1);
    EXPECT_NE(Log().find("#N#PRJ#Off#ShutDownPC - Execute PC ShutDown"), std::string::npos);
}

// The same project waits for Busy twice: a stop during the first wait cancels the power-off, and
// in the second round it comes once Busy has ended.
TEST_F(RunEndTest, PowerOffWaitsForAnotherBackupAndAStopKeepsTheComputerOn) {
    auto busy = AddProject("Busy", Notify(false, false));
    auto off = AddProject("Off", Notify(false, false, false, true));
    Start(*busy);
    // Busy must really be at work before Off starts, or Off would find nothing to wait for.
    ASSERT_TRUE(WaitFor([&] { return starter.Passes("Busy") > 0; }));

    // Stopped while it waits: no power-off.
    platform::ThreadHandle run = Start(*off);
    // The stop is sent only when the log shows that the run has reached the wait, so it hits the
    // power-off and not the backup itself.
    ASSERT_TRUE(WaitFor([&] { return Log().find("Waiting for other tasks to end: backup of Busy") != std::string::npos; }));
    off->Stop();
    ASSERT_EQ(run.Wait(60000), platform::WaitResult::Signalled);
    EXPECT_EQ(m_power->calls, 0);
    EXPECT_NE(Log().find("#W#PRJ#Off#ShutDownPC - PC ShutDown skipped"), std::string::npos) << Log();

    // Once the other backup is over, the computer goes off.
    starter.Forget("Off");
    run = Start(*off);
    // The waiting line is already in the log from the first round, so it cannot serve as the
    // signal here. The outcome can: Forget cleared it, and it is there again once the backup part
    // is over, while the thread may still be waiting for Busy.
    ASSERT_TRUE(WaitFor([&] { return starter.Outcome("Off").has_value(); }));
    starter.Finish("Busy");
    ASSERT_EQ(run.Wait(60000), platform::WaitResult::Signalled);
    // A total over both rounds: the stopped one added nothing.
    EXPECT_EQ(m_power->calls, 1);
}

}  // namespace
