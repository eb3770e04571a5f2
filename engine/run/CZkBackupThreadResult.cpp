// The end of a run as the user sees it: the notices, and the power-off the project may ask for.

#include "engine/run/CZkBackupThread.h"

#include <exception>
#include <string>

#include "common/SpanishErrors.h"
#include "engine/notices/MailNotice.h"
#include "engine/notices/WindowNotice.h"
#include "engine/shutdown/RunPowerControl.h"
#include "engine/shutdown/ShutdownAfterRun.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

void CZkBackupThread::SendNotices(const platform::Time& namingTime) {
    // Taken once, before either notice: an e-mail that fails raises the error count only afterwards.
    engine::RunOutcome outcome;
    outcome.projectName = m_request.project->GetName();
    outcome.runResult = m_resultCode;
    outcome.errorCount = m_errorCount;
    outcome.warningCount = m_warningCount;
    outcome.worstMessage = m_worstMessage;
    outcome.leftOut = m_namedLeftOut;
    outcome.storedWithNote = m_namedStored;
    outcome.namingTime = namingTime;
    const engine::NoticeContext context = engine::NoticeContext::Current();
    const CBkProjectActions& actions = m_request.project->Actions;

    // Each notice on its own: one that fails is logged and the other still goes.
    try {
        engine::SendWindowNotice(outcome, {actions.bOnErrorMsg, actions.bOnCompleteMsg, actions.bOnWarningMsg}, context);
    } catch (const std::exception&) {
        Log(kLogError, "No se pudo pasar la notificación a la ventana de resultados: " +
                           common::UnexpectedEndReason(std::current_exception()));
        FlushLog();
    }
    try {
        auto mail = engine::BuildMailNotice(
            outcome, {actions.bOnErrorEMail, actions.bOnCompleteEMail, actions.bOnWarningEMail}, context);
        if (!mail)
            return;
        mail->projectAddress = actions.sNotifyEMail;
        engine::MailNoticeDelivery delivery;
        delivery.log = [this](int level, const std::string& text) {
            Log(level, text);
            FlushLog();
        };
        // No stop request ends this wait: a stopped run still sends its notice; the wait is bounded.
        CZkCriticalResources::Lock sender;
        delivery.lockSender = [&](uint32_t timeoutMs) {
            sender = m_criticalResources->Acquire(CZkCriticalResources::kMailSender, nullptr, timeoutMs);
            return sender.IsLocked();
        };
        delivery.unlockSender = [&sender] { sender.Release(); };
        engine::SendMailNotice(*mail, m_request.project->GetConfig().NotifyAccount, delivery);
    } catch (const std::exception&) {
        Log(kLogError, engine::MailFailureLine(common::UnexpectedEndReason(std::current_exception())));
        FlushLog();
    }
}

void CZkBackupThread::ShutDownComputer() {
    // A stop request that came after the run's last cancel test is spent: only one made while the
    // power-off waits for other work keeps the computer on.
    platform::Event& stop = m_request.runControl->GetStopEvent();
    stop.ResetEvent();
    engine::ShutdownWait wait;
    CBkProjectOwner* owner = m_request.project->GetOwner();
    wait.otherWork = [owner] { return owner ? owner->DescribeOtherWork() : std::string(); };
    wait.stop = &stop;
    wait.waitMs = m_shutdownWaitMs;
    const std::shared_ptr<platform::PowerControl> power = engine::CurrentPowerControl();
    engine::ShutDownAfterRun(*power, wait, [this](int level, const std::string& text) {
        Log(level, text);
        FlushLog();
    });
}
