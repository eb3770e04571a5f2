/*
 * Carries one backup run from its request to the deletion of its own object. SetRequest has to
 * come before Start, because the thread works from the stored request. ThreadProc then calls Run,
 * where each stage's value feeds the next inside one try block and a stage ends the run by
 * throwing. After that block the result code is settled, and the lock's release, clean-up,
 * notices, finish and any power-off follow in that order. The stop test and the failure protocol
 * that the stages rely on are here as well.
 */
#include "engine/run/CZkBackupThread.h"

#include <exception>
#include <new>

#include "common/SpanishErrors.h"

#include "engine/result/RunResult.h"
#include "engine/worker/CZkBackupThreadException.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/shadowcopy/CZkShadowCopyLoader.h"
#include "engine/shadowcopy/CZkShadowCopySession.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

// The system thread of one run. It deletes itself once ThreadProc has returned, and ThreadProc has
// deleted the run by then, so neither outlives the other's use.
class RunThread : public platform::Thread {
public:
    explicit RunThread(CZkBackupThread* run) : m_run(run) {}

protected:
    int Run() override { return CZkBackupThread::ThreadProc(m_run); }

private:
    CZkBackupThread* m_run;
};

}  // namespace

CZkBackupThread::CZkBackupThread()
    : m_criticalResources(&CZkCriticalResources::Instance()),
      m_unattendedPrompter(std::make_shared<platform::ui::UnattendedPrompter>()) {}

// Defaulted here because some unique_ptr members hold types the header only forward-declares, such
// as CZkShadowCopySession, and deleting them needs the full definitions included above.
CZkBackupThread::~CZkBackupThread() = default;

void CZkBackupThread::SetRequest(CBkRunRequest request) {
    m_request = std::move(request);
    if (m_request.project) {
        // A failed open is let pass: the request stands, and m_projectFile simply holds no file.
        platform::ExclusiveReadStep step;
        (void)platform::OpenExclusiveRead(m_request.project->GetFolderPath() + "/" + kProjectFileName, m_projectFile,
                                          &step);
    }
    LinkProgress();
}

void CZkBackupThread::LinkProgress() {
    CBkRunControl* control = m_request.runControl.get();
    m_stageSink.SetRunControl(control);
    m_nullSink.SetRunControl(control);
    m_byteSink.SetRunControl(control);
}

bool CZkBackupThread::Start() {
    auto thread = std::make_unique<platform::FinalThread<RunThread>>(this);
    thread->SetAutoDelete(true);
    if (!thread->Create())
        return false;
    // The new thread is still suspended, so neither it nor this object can be gone before the
    // handle is copied.
    m_threadHandle = thread->Handle();
    thread.release();  // the thread deletes itself after the run
    return true;
}

int CZkBackupThread::ThreadProc(CZkBackupThread* run) {
    run->Run();
    // The control is told before the delete, since both it and the serial are reached through the
    // run's own request.
    run->m_request.runControl->RunEnded(run->m_request.serial);
    run->m_threadHandle = platform::ThreadHandle();
    delete run;
    return 0;
}

void CZkBackupThread::Run() {
    LogStart();
    // Held past the protected region: the clean-up removes what the archive left, the notices tell
    // the naming time; the catalogue goes with the run.
    std::unique_ptr<CZkBkOpenedArchive> archive;
    platform::Time namingTime = platform::Time::Empty();
    std::unique_ptr<CBkProjectFileList> catalogue;
    try {
        LimitTaskAmount();
        Initialise();
        // Before anything is written.
        const CZkBkArchiveKey key = ReadArchiveKey();
        LockCriticalResources();
        catalogue = LoadCatalogue();
        std::unique_ptr<CZkBkRunTarget> target = MakeTarget();
        CZkBkTargetPlan plan = NameArchives(*target);
        namingTime = plan.namingTime;
        plan.sizing = SizeVolumes(plan.kind, *target);
        // The writer takes over the target and the plan, so naming and sizing, which work on the
        // target directly, must come first.
        m_targetWriter = std::make_unique<CZkBkTargetWriter>(std::move(target), std::move(plan));
        const CZkBkRootSources sources = TakeShadowCopies();
        CZkBkSelection selection = Collect(*catalogue, sources);
        archive = OpenArchive(selection, key);
        if (archive) {
            CZkBkWritten written = WriteArchive(std::move(selection), *archive);
            if (CloseAndPlaceArchive(*archive, std::move(written)) == CZkBkPlacement::Placed)
                m_placedArchive = m_targetWriter->Names().finalName;
        }
        // Reached whenever no stage threw, also with no archive opened or a placement other than
        // Placed; m_placedArchive then stays empty although the result is 0.
        m_resultCode = kResultOk;
    } catch (const CZkBackupThreadException&) {
        // The stage that threw has logged why.
        m_resultCode = engine::FinalRunResult(m_resultCode, engine::RunEnd::RunException);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The clause above has already taken the run's own exception, so what comes out here is -7
        // or -1, replacing any code a stage had set.
        m_resultCode = engine::FinalRunResult(m_resultCode, engine::ClassifyRunEnd<CZkBackupThreadException>(error));
        LogUnexpected(common::UnexpectedEndReason(error));
    }
    // Given back after success and failure alike, before the clean-up, the notices and a possible
    // wait for the power-off, so that none of them keeps it from other runs.
    m_criticalLock.Release();

    // Each of these runs whatever the others did, so that the finish always gives the project back.
    try {
        CleanUp(archive.get());
    } catch (const std::exception&) {
        LogUnexpected(common::UnexpectedEndReason(std::current_exception()));
    }
    // CleanUp still needed the opened archive, so the object goes only after it.
    archive.reset();
    try {
        SendNotices(namingTime);
    } catch (const std::exception&) {
        LogUnexpected(common::UnexpectedEndReason(std::current_exception()));
    }
    // Has to precede the power-off, which waits for other backups and restores: the running bit
    // and the task slot are given back before that wait begins.
    Finish();
    if (m_request.project->Actions.bShutDown) {
        try {
            ShutDownComputer();
        } catch (const std::exception&) {
            LogUnexpected(common::UnexpectedEndReason(std::current_exception()));
        }
    }
}

void CZkBackupThread::LogUnexpected(const std::string& reason) {
    try {
        Log(kLogFailure, "Fallo inesperado: " + reason);
        FlushLog();
    } catch (const std::bad_alloc&) {
        // Nothing left to say it with; the result code tells the notices.
    }
}

bool CZkBackupThread::IsUserBreak() {
    // Waits here while the run is paused, so a stop requested during the pause is seen by the test
    // below.
    platform::Thread::CheckpointCurrent();
    platform::Event& stop = m_request.runControl->GetStopEvent();
    if (!stop.IsSet())
        return false;
    // The next test answers false again, so a caller that gets true must end the run itself, as
    // ThrowIfUserBreak does.
    stop.ResetEvent();  // one request cancels once
    Log(kLogWarning, "User break project");
    FlushLog();
    return true;
}

void CZkBackupThread::ThrowIfUserBreak() {
    if (IsUserBreak())
        ThrowCancelled();
}

// Needs m_targetWriter, which knows the names to delete, and closes the archive before its files
// are removed.
void CZkBackupThread::DropArchive(CZkBkOpenedArchive& archive) {
    archive.Archive().ArchiveClose(platform::ArchiveCloseMode::afterException);
    m_targetWriter->DeleteArchive();
}

bool CZkBackupThread::KeepsArchiveInPlace() const {
    const CBkProjectTarget& target = m_request.project->Target;
    return target.iTargetType == projects::TargetType::OtherFolder && target.bSaveLocalCopy;
}

void CZkBackupThread::Fail(const std::string& message, bool setFailedBit) { throw Failure(message, setFailedBit); }

// Sets -4 before the exception exists, so FinalRunResult finds a code and keeps it instead of -3.
// Returning the exception rather than throwing it lets Fail and RunFailure share these steps.
CZkBackupThreadException CZkBackupThread::Failure(const std::string& message, bool setFailedBit) {
    if (setFailedBit)
        m_request.runControl->SetState(CBkRunControl::kFailed, 0);
    Log(kLogFailure, message);
    FlushLog();
    m_resultCode = kResultFailed;
    return CZkBackupThreadException(message);
}

bool CZkBackupThread::IsUnattended() const {
    return m_request.executionType == ExecutionType::Scheduled || m_request.executionType == ExecutionType::CommandLine;
}

// An attended run looks the prompter up anew at each call; an unattended one reuses the object
// made in the constructor.
std::shared_ptr<platform::ui::Prompter> CZkBackupThread::GetMainWindow() const {
    return IsUnattended() ? m_unattendedPrompter : platform::ui::CurrentPrompter();
}
