/*
 * Turns each message of the run into a project log line and, on the way, keeps the figures that
 * the notices report at the end: error and warning counts and the worst message. The log file and
 * the error counter are both optional, so counting goes on without them. ResetLogCounters has to
 * come before the first message of a run, as LogStart does it.
 */
#include "engine/run/CZkBackupThread.h"

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "projects/project/CBkProject.h"

void CZkBackupThread::Log(int level, std::string message) {
    char letter = 'N';
    switch (level) {
    case kLogDetail:
        letter = 'D';
        break;
    case kLogWarning:
        letter = 'W';
        ++m_warningCount;
        break;
    case kLogError:
    case kLogFailure:
        letter = 'E';
        ++m_errorCount;
        if (CZkErrorCounter* counter = m_request.project->GetErrorCounter())
            counter->Add(1);
        break;
    default:
        break;
    }
    if (CLogFile* log = m_request.project->GetLogFile())
        log->AddLine(CLogFile::ProjectLine(letter, m_request.project->GetName(), message));

    // The worst message: a failure replaces anything, an error anything but a failure, a warning
    // only another warning.
    const bool replaces = (level == kLogFailure) || (level == kLogError && m_worstLevel != kLogFailure) ||
                          (level == kLogWarning && m_worstLevel != kLogError && m_worstLevel != kLogFailure);
    // Equal levels replace each other, so the latest wins: warning, error A, error B, warning
    // leaves error B.
    if (replaces) {
        m_worstLevel = level;
        m_worstMessage = std::move(message);
    }
}

void CZkBackupThread::FlushLog() {
    if (CLogFile* log = m_request.project->GetLogFile())
        log->Flush();
}

void CZkBackupThread::FlushLogToDisk() {
    if (CLogFile* log = m_request.project->GetLogFile())
        log->FlushToDisk();
}

void CZkBackupThread::ResetLogCounters() {
    m_errorCount = 0;
    m_warningCount = 0;
    m_worstLevel = 0;
    m_worstMessage.clear();
    m_namedLeftOut.Clear();
    m_namedStored.Clear();
}
