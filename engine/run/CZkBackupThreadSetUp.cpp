#include "engine/run/CZkBackupThread.h"

#include <mutex>

#include "common/FormatText.h"
#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "engine/worker/OwnFoldersCheck.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/project/ProjectRules.h"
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
    m_request.runControl->SetState(CBkRunControl::kRunning | CBkRunControl::kInitialising, 0, 0);
    m_resultCode = kResultOk;
    ResetLogCounters();

    Log(kLogGeneral, "Thread start - OK");
    Log(kLogGeneral, std::string("Backup type: ") + BackupTypeText(*m_request.project, m_request.fullBackup));
    Log(kLogGeneral, common::FormatText("SchID=%x", static_cast<unsigned>(m_request.scheduleId)));
    Log(kLogGeneral, std::string("Execution type: ") + ExecutionTypeText(m_request.executionType));
    FlushLog();
}

void CZkBackupThread::Initialise() {
    m_stageSink.SetRunControl(m_request.runControl.get());
    m_nullSink.SetRunControl(m_request.runControl.get());
    m_scratchFolder = std::make_unique<CBkFileListFolder>();
    m_scratchFolder->SetProgress(&m_nullSink);
    // Said only once the run may go on: a run its own folders refuse did not start well.
    CheckOwnFolders();
    Log(kLogGeneral, "Thread init - OK");
    FlushLog();

    // Catalogue files that earlier runs of this project left behind (a crash, a power-off).
    DeleteNewCatalogueLeftovers(m_request.project->GetConfig().GetTempFolder(), NewCatalogueFilePrefix());

    // A setting read as its default in place of a damaged value is not the user's choice: a run
    // on it could take nothing and call that a success.
    if (const platform::Status settings = m_request.project->SettingsRead(); !settings)
        Fail("No se pueden leer los ajustes del proyecto: " + common::SpanishErrorText(settings.GetError()));
    if (m_request.project->GetRootCount() == 0)
        Fail("Bad configuration - select folder for backup");
    // The rules the editor and the wizard hold a project to, for a project.cfg written by other
    // means: nested roots would store their files twice.
    if (const platform::Status rules = projects::CheckProjectRunRules(*m_request.project); !rules)
        Fail("Bad configuration - " + common::SpanishErrorText(rules.GetError()));

}

void CZkBackupThread::CheckOwnFolders() {
    // The program's own folders that the run writes in were checked at the start; one replaced
    // since by a link or by another user's folder ends the run before anything is written there.
    std::string backupFolder;
    {
        const CZkBkConfig& config = m_request.project->GetConfig();
        std::lock_guard lock(config.GetLock());
        backupFolder = config.BackupFolder;
    }
    const std::string& project = m_request.project->GetFolderPath();
    const std::string refusal = engine::OwnFoldersRefusal(
        "No se hace la copia", {common::GetFileDir(common::RemoveBackslash(project)), project, backupFolder});
    if (!refusal.empty()) {
        m_ownFoldersRefused = true;
        Fail(refusal);
    }
}

CZkBkArchiveKey CZkBackupThread::ReadArchiveKey() {
    // A password that cannot be read would otherwise give an archive without one, or with one
    // nobody knows.
    const platform::Result<platform::zip::ZipPassword> password = m_request.project->ReadPassword();
    if (!password)
        Fail("No se puede leer el password del proyecto: " + common::SpanishErrorText(password.GetError()));
    CZkBkArchiveKey key;
    key.password = *password;
    if (key.HasPassword()) {
        // Nor may a damaged encryption setting turn AES into the weaker traditional encryption.
        const platform::Result<bool> strong = m_request.project->ReadStrongEncryption();
        if (!strong)
            Fail("No se puede leer el tipo de encriptación del proyecto: " +
                 common::SpanishErrorText(strong.GetError()));
        key.encryption = *strong ? platform::ArchiveEncryption::aes256 : platform::ArchiveEncryption::traditional;
    }
    return key;
}

std::string CZkBackupThread::NewCatalogueFilePrefix() const {
    // "#" never occurs in a project name, so no project's prefix is the start of another's.
    return "List" + m_request.project->GetName() + "#";
}
