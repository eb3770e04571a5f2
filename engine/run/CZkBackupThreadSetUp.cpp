#include "engine/run/CZkBackupThread.h"

#include <cstdio>

#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

const char* BackupTypeText(const CBkProject& project, bool fullBackup) {
    if (fullBackup)
        return "FULL";
    return project.PrjType == projects::BackupType::Incremental ? "INC" : "DIFF";
}

const char* ExecutionTypeText(ExecutionType type) {
    switch (type) {
    case ExecutionType::Manual:
        return "Manual";
    case ExecutionType::Scheduled:
        return "Scheduled";
    case ExecutionType::CommandLine:
        return "CommandLine";
    default:
        return "Unknown";
    }
}

}  // namespace

void CZkBackupThread::LogStart() {
    m_runControl->SetState(CBkRunControl::kRunning | CBkRunControl::kInitialising, 0, 0);
    m_resultCode = kResultOk;
    ResetLogCounters();
    m_comInitialised = false;
    m_shadowCopy = false;

    char schedule[32];
    std::snprintf(schedule, sizeof schedule, "SchID=%x", static_cast<unsigned>(m_scheduleId));
    Log(kLogGeneral, "Thread start - OK");
    Log(kLogGeneral, std::string("Backup type: ") + BackupTypeText(*m_project, m_fullBackup));
    Log(kLogGeneral, schedule);
    Log(kLogGeneral, std::string("Execution type: ") + ExecutionTypeText(m_executionType));
    FlushLog();
}
