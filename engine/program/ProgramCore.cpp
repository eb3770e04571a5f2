#include "engine/program/ProgramCore.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/CVersionInfo.h"
#include "common/ProgramTextTable.h"
#include "common/ScrambleKey.h"
#include "common/SpanishErrors.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "engine/shadowcopy/StaleShadowCopies.h"
#include "engine/worker/OwnFoldersCheck.h"
#include "engine/worker/WindowJobs.h"
#include "platform/core/FileSystem.h"
#include "platform/core/NamedLock.h"
#include "platform/core/Processes.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/config/StaleTempFiles.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/tasks/CBkProjectManager.h"

namespace engine {

namespace {

const std::string kSeparatorStart(30, '=');
const std::string kSeparatorEnd(30, '-');

}  // namespace

ProgramCore::ProgramCore() = default;

ProgramCore::~ProgramCore() { Close(); }

platform::Status ProgramCore::OpenHome(const std::string& home) {
    m_home = home.empty() || home.back() != '/' ? home + "/" : home;
    // Private to the user, also where an earlier version made it readable by everyone; never
    // through a link, never another user's. Held from here on: the logs, the projects' run states
    // and the workers' checks reach it through what was opened and checked now, whatever comes to
    // stand at its path later (a user who may write in the folder above it can move it away).
    platform::Result<platform::HeldFolder> held = platform::HeldFolder::OpenPrivate(home);
    if (!held)
        return held.GetError();
    m_homeFolder = std::move(*held);
    HoldProgramHome(m_homeFolder);
    platform::NamedLock::HoldFallbackIn(m_homeFolder);
    // Passwords read from here on need the scramble table.
    if (const platform::Status key = ScrambleKey::Load(home); !key)
        std::fprintf(stderr, "QuentoBackup: %s\n", common::SpanishErrorText(key.GetError()).c_str());
    m_config = std::make_unique<CZkBkConfig>(ProgramPath("QuentoBackup.ini"));
    m_config->SaveIn(m_homeFolder);
    if (!m_config->Load() && m_config->GetLoadState() == CZkBkConfig::LoadState::Missing)
        m_config->Save();
    m_firstStart = !common::FileExists(ProgramPath("backup.log"));
    return OpenWorkFolders();
}

void ProgramCore::OpenLogs(const std::string& programPath, const std::string& osVersion) {
    m_errorCounter.OpenIn(m_homeFolder, "error.log");
    m_logBackup.OpenIn(m_homeFolder, "backup.log");
    m_logConfig.OpenIn(m_homeFolder, "config.log");
    m_logsOpen = true;
    for (const std::string& line : {kSeparatorStart, common::GetProgramText(78), kSeparatorStart})
        m_logBackup.AddLine(line);
    m_logBackup.Flush();
    for (const std::string& line : {kSeparatorStart, common::GetProgramText(79), kSeparatorStart})
        m_logConfig.AddLine(line);
    m_logConfig.Flush();
    const CVersionInfo version;
    m_logBackup.AddLine(common::GetProgramText(27) + common::ProgramVersionText() + ", " + common::GetProgramText(16) +
                        version.GetFileVersion());
    m_logBackup.AddLine(programPath);
    m_logBackup.AddLine(osVersion);
    m_logBackup.AddLine("");
    m_logBackup.Flush();
    if (m_config->GetLoadState() == CZkBkConfig::LoadState::Unreadable ||
        m_config->GetLoadState() == CZkBkConfig::LoadState::BadFormat) {
        m_logConfig.AddLine("#E#" + common::SpanishErrorText(m_config->GetError()));
        m_logConfig.Flush();
    }

    m_archiveIndex = std::make_shared<CBkArchiveIndex>(m_config.get(), &m_logBackup);
    m_archiveIndex->Load();
    m_archiveIndex->ClearTemp();
    // Saves and extractions of an earlier start that was killed part-way left their temporary
    // files; those of processes still alive stay.
    if (const platform::Result<size_t> swept = projects::RemoveStaleTempFiles(*m_config); !swept) {
        m_logBackup.AddLine("#W#" + common::SpanishErrorText(swept.GetError()));
        m_logBackup.Flush();
    }
}

void ProgramCore::StartProjects(std::unique_ptr<CBkRunStarter> starter) {
    m_starter = starter ? std::move(starter) : std::make_unique<CZkBackupThreadStarter>();
    m_projectManager = std::make_unique<CBkProjectManager>(ProgramPath("Projects"), *m_config, &m_logBackup,
                                                           &m_logConfig, &m_errorCounter, m_archiveIndex.get(),
                                                           m_starter.get(), m_projectsFolder);
    m_projectManager->LoadAllProjects();
    RemoveStaleSnapshots();
    LogWorkFolderFailures();
    m_projectManager->InitRunStates();
}

void ProgramCore::RemoveStaleSnapshots() {
    // Runs of an earlier start that was killed part-way left the snapshots of the volumes they
    // read; those of processes still alive stay.
    std::vector<std::string> roots;
    m_projectManager->ForEachRunControl([&roots](const std::shared_ptr<CBkRunControl>& control) {
        const CBkProject* project = control->GetProject();
        if (!project || !project->bEnableLocked)
            return;
        for (int i = 0; i < project->GetRootCount(); ++i)
            roots.push_back(project->GetRoot(i)->GetRootPath());
    });
    if (const platform::Result<size_t> swept = RemoveStaleShadowCopies(roots); !swept) {
        m_logBackup.AddLine("#W#" + common::SpanishErrorText(swept.GetError()));
        m_logBackup.Flush();
    }
}

platform::Status ProgramCore::OpenWorkFolders() {
    m_workFolderFailures.clear();
    // Made private (the home holds them, so nobody else reaches them anyway), through the home
    // held, and checked the same way before anything in them is read: a link or another user's
    // folder there ends the start. The projects' folder is held for the projects' run states.
    auto open = [this](const std::string& name, platform::HeldFolder* keep = nullptr) -> platform::Status {
        platform::Result<platform::HeldFolder> made = m_homeFolder.OpenPrivateIn(name);
        if (made && keep)
            *keep = std::move(*made);
        if (made || platform::IsUnsafePrivateFolder(made.GetError()))
            return made ? platform::Status() : platform::Status(made.GetError());
        m_workFolderFailures.push_back("Failed creating folder [" + ProgramPath(name) +
                                       "]: " + common::SpanishErrorText(made.GetError()));
        return {};
    };
    if (platform::Status projects = open("Projects", &m_projectsFolder); !projects)
        return projects;
    std::string backupFolder;
    {
        std::lock_guard lock(m_config->GetLock());
        backupFolder = m_config->BackupFolder;
    }
    if (!backupFolder.empty() && backupFolder.back() != '/')
        backupFolder += '/';
    const platform::Status backup = platform::MakePrivateFolder(common::RemoveBackslash(backupFolder));
    if (!backup && platform::IsUnsafePrivateFolder(backup.GetError()))
        return backup;
    if (!backup) {
        // A backup folder elsewhere that cannot be made now (a disk not mounted): the home's serves
        // the start's own files.
        m_workFolderFailures.push_back("Failed creating folder [" + backupFolder + "]");
        if (platform::Status own = open("Backup"); !own)
            return own;
    }
    if (platform::Status plugins = open("Plugin"); !plugins)
        return plugins;
    return open("DiskImage");
}

void ProgramCore::LogWorkFolderFailures() {
    for (const std::string& failure : m_workFolderFailures) {
        m_logBackup.AddLine("#E#" + failure);
        m_errorCounter.Add(1);
    }
    if (!m_workFolderFailures.empty())
        m_logBackup.Flush();
    m_workFolderFailures.clear();
}

void ProgramCore::TrackRestore(const platform::ThreadHandle& restore) {
    std::lock_guard lock(m_restoresLock);
    std::erase_if(m_restores, [](const platform::ThreadHandle& seen) { return seen.IsFinished(); });
    m_restores.push_back(restore);
}

bool ProgramCore::WaitForRestores(std::chrono::steady_clock::time_point deadline) {
    std::vector<platform::ThreadHandle> restores;
    {
        std::lock_guard lock(m_restoresLock);
        restores = m_restores;
    }
    return WaitForThreads(std::move(restores), deadline);
}

bool ProgramCore::StopRuns(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    {
        std::lock_guard lock(m_restoresLock);
        for (platform::ThreadHandle& restore : m_restores)
            restore.RequestCancel();
    }
    bool stopped = true;
    if (m_projectManager && !m_projectManager->StopAllRuns(bound)) {
        // Each run that did not stop is named in the log already.
        m_logBackup.AddLine("#E#El programa termina con copias de seguridad aún en curso");
        m_logBackup.Flush();
        stopped = false;
    }
    if (!WaitForRestores(deadline)) {
        m_logBackup.AddLine("#E#El programa termina con una restauración aún en curso");
        m_logBackup.Flush();
        stopped = false;
    }
    if (!StopWindowJobs(deadline)) {
        m_logBackup.AddLine("#E#El programa termina mientras una tarea de una ventana de archivos ZIP sigue en marcha");
        m_logBackup.Flush();
        stopped = false;
    }
    if (!stopped) {
        m_runsLeft = true;
        return false;
    }
    m_projectManager.reset();
    return true;
}

void ProgramCore::Close() {
    if (m_runsLeft) {
        CloseLogs();
        // Whatever a run or a restore still uses stays: the process ends without destroying anything.
        platform::EndProcessNow(kExitRunsLeft);
    }
    m_projectManager.reset();
    m_starter.reset();
    if (m_archiveIndex) {
        // A job left running may hold the index still, and its lock, for as long as a silent share
        // keeps its scan waiting: the exit does not wait for it, and leaves the temporary folders
        // (which the job may be using) to the next start. What such a job does (scans, looks up
        // projects) touches neither the configuration nor the log that go here.
        if (m_archiveIndex.use_count() == 1)
            m_archiveIndex->ClearTemp();
        m_archiveIndex.reset();
    }
    m_config.reset();
    CloseLogs();
    HoldProgramHome({});
    platform::NamedLock::LetGoOfFallback();
}

void ProgramCore::CloseLogs() {
    if (!m_logsOpen)
        return;
    m_logsOpen = false;
    for (const std::string& line : {kSeparatorEnd, common::GetProgramText(81), kSeparatorEnd})
        m_logBackup.AddLine(line);
    m_logBackup.Close();
    for (const std::string& line : {kSeparatorEnd, common::GetProgramText(82), kSeparatorEnd})
        m_logConfig.AddLine(line);
    m_logConfig.Close();
    m_errorCounter.Close();
}

}  // namespace engine
