#include "projects/tasks/CBkProjectManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/TextParts.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/stored/RenameAside.h"
#include "projects/tasks/CZkRunControlThread.h"

using platform::Time;

namespace {

std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The run percent of a program priority: normal 75, low 50, idle 15, lowest and anything else 25.
int RunPercentOf(projects::ProgramPriority priority) {
    switch (priority) {
    case projects::ProgramPriority::Normal:
        return 75;
    case projects::ProgramPriority::Low:
        return 50;
    case projects::ProgramPriority::Idle:
        return 15;
    default:
        return 25;
    }
}

// A project's folder with everything in it; a link in its place, alone (one that leads nowhere
// included).
bool RemoveFolder(const std::string& folder) { return platform::RemoveTree(folder).Ok(); }

}  // namespace

CBkProjectManager::CBkProjectManager(const std::string& projectsFolder, CZkBkConfig& config, CLogFile* backupLog,
                                     CLogFile* configLog, CZkErrorCounter* errorCounter, CBkArchiveIndex* archiveIndex,
                                     CBkRunStarter* starter, platform::HeldFolder held)
    : m_config(config),
      m_backupLog(backupLog),
      m_configLog(configLog),
      m_errorCounter(errorCounter),
      m_archiveIndex(archiveIndex),
      m_starter(starter),
      m_projectsFolder(WithoutTrailingSlash(projectsFolder)),
      m_projectsHeld(std::move(held)),
      m_runControlThread(std::make_unique<platform::FinalThread<CZkRunControlThread>>(*this)),
      m_taskSlots(std::make_shared<CBkTaskSlots>(3)) {
    if (m_runControlThread->Create())
        m_runControlThread->Resume();
    ApplyConfiguration(true);
}

CBkProjectManager::~CBkProjectManager() {
    // The run-control thread goes on alternating while the runs stop, so none stays held.
    StopAllRuns(CBkRunControl::kStopTimeout);
    StopRunControlThread();
    RemoveAllProjects();
}

bool CBkProjectManager::LoadAllProjects() {
    RemoveAllProjects();
    if (!common::IsValidPath(m_projectsFolder))
        return false;
    std::lock_guard lock(m_listLock);
    RemoveDeletedLeftovers();
    platform::DirectoryReader reader;
    if (!reader.Open(m_projectsFolder, platform::DirectoryReader::Detail::KindOnly))
        return true;
    std::vector<std::string> names;
    platform::DirectoryItem item;
    // A link in the place of a project's folder (to a folder, or to nothing) is a project that
    // cannot be read (CBkProject::Load), not one that is gone.
    while (reader.Next(item)) {
        if (item.kind == platform::DirectoryItem::Kind::Directory || item.isLink)
            names.push_back(item.name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto project = std::make_unique<CBkProject>(m_projectsFolder + "/" + name, this);
        // A project whose file is missing or cannot be read whole, or whose folder is a link, stays
        // listed, damaged ("falta project.cfg"): the windows refuse to open or copy it and its runs fail naming the damage
        // (CBkProject::SettingsRead), so nothing stops in silence, and its name stays taken.
        if (!project->Load() && project->SettingsRead())
            continue;
        // A folder whose name the program refuses as a project name is no project, whoever made it.
        if (const platform::Status named = CBkProject::CheckName(name); !named) {
            if (m_backupLog) {
                m_backupLog->AddLine("#W#Carpeta de proyecto no cargada - " + common::SpanishErrorText(named.GetError()));
                m_backupLog->Flush();
            }
            continue;
        }
        if (const platform::Status read = project->SettingsRead(); !read && m_backupLog) {
            m_backupLog->AddLine("#W#Proyecto dañado: " + name + " - " + common::SpanishErrorText(read.GetError()));
            m_backupLog->Flush();
        }
        AddProject(std::move(project));
    }
    return true;
}

void CBkProjectManager::RemoveDeletedLeftovers() {
    platform::DirectoryReader reader;
    if (!reader.Open(m_projectsFolder, platform::DirectoryReader::Detail::KindOnly))
        return;
    std::vector<std::string> leftovers;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        if ((item.kind == platform::DirectoryItem::Kind::Directory || item.isLink) &&
            item.name.starts_with(kDeletedPrefix))
            leftovers.push_back(m_projectsFolder + "/" + item.name);
    }
    reader.Close();
    for (const std::string& folder : leftovers)
        RemoveFolder(folder);
}

std::shared_ptr<CBkRunControl> CBkProjectManager::AddProject(std::unique_ptr<CBkProject> project) {
    auto control = std::make_shared<CBkRunControl>(std::move(project), m_starter, m_projectsHeld);
    std::lock_guard lock(m_listLock);
    m_runControls.push_back(control);
    return control;
}

std::shared_ptr<CBkRunControl> CBkProjectManager::FindByProject(const CBkProject* project) const {
    std::lock_guard lock(m_listLock);
    for (const auto& control : m_runControls) {
        if (control->GetProject() == project)
            return control;
    }
    return nullptr;
}

std::shared_ptr<CBkRunControl> CBkProjectManager::FindByName(const std::string& name) const {
    std::lock_guard lock(m_listLock);
    for (const auto& control : m_runControls) {
        if (control->GetName() == name)
            return control;
    }
    return nullptr;
}

platform::Status CBkProjectManager::CheckProjectsFolder() const {
    return m_projectsHeld.IsOpen() ? m_projectsHeld.CheckStandsAtPath() : platform::Status();
}

bool CBkProjectManager::DeleteProject(const CBkProject* project) {
    std::lock_guard lock(m_listLock);
    const auto it = std::find_if(m_runControls.begin(), m_runControls.end(),
                                 [&](const auto& control) { return control->GetProject() == project; });
    if (it == m_runControls.end()) {
        m_error = platform::Error("borrar el proyecto", "", "no es uno de los proyectos del programa");
        return false;
    }
    const std::string folder = project->GetFolderPath();
    if ((*it)->IsRunning()) {
        m_error = platform::Error("borrar el proyecto", folder, "su backup está en marcha");
        return false;
    }
    if (const platform::Status held = CheckProjectsFolder(); !held) {
        m_error = held.GetError();
        return false;
    }
    // Moved aside in one step first: whatever fails later, the project is either whole or gone.
    const platform::Status aside = MoveAside(folder, (*it)->GetName());
    if (!aside) {
        m_error = aside.GetError();
        return false;
    }
    m_runControls.erase(it);
    m_error = {};
    return true;
}

platform::Status CBkProjectManager::MoveAside(const std::string& folder, const std::string& name) const {
    const auto asideName = [&name](int n) {
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        return std::string(kDeletedPrefix) + name + (n ? "." + std::to_string(n) : std::string());
#pragma GCC diagnostic pop
    };
    const platform::HeldFolder& held = m_projectsHeld;
    if (!held.IsOpen() || platform::FolderOf(folder) != held.Path()) {
        const platform::Result<std::string> aside =
            projects::RenameAside(folder, [&](int n) { return m_projectsFolder + "/" + asideName(n); });
        if (!aside)
            return aside.GetError();
        RemoveFolder(*aside);  // a part that cannot be deleted now is removed by the next load
        return {};
    }
    // Through the folder held, never its path; and only while it still stands there, as the look
    // before said: where another user moved it since, the project is put back and left whole.
    const std::string inFolder = platform::LastPart(folder);
    const platform::Result<std::string> aside = projects::RenameAsideIn(held, inFolder, asideName);
    if (!aside)
        return aside.GetError();
    if (const platform::Status stands = CheckProjectsFolder(); !stands) {
        (void)held.Rename(*aside, inFolder, platform::HeldFolder::Replace::No);
        return stands;
    }
    (void)held.RemoveTree(*aside);
    return {};
}

std::vector<std::string> CBkProjectManager::GetProjectNames() const {
    std::lock_guard lock(m_listLock);
    std::vector<std::string> names;
    for (const auto& control : m_runControls)
        names.push_back(control->GetName());
    return names;
}

int CBkProjectManager::GetRunningCount() const {
    std::lock_guard lock(m_listLock);
    return static_cast<int>(
        std::count_if(m_runControls.begin(), m_runControls.end(), [](const auto& control) { return control->IsRunning(); }));
}

std::string CBkProjectManager::DescribeOtherWork() const {
    std::string work;
    ForEachRunControl([&work](const std::shared_ptr<CBkRunControl>& control) {
        const uint32_t state = control->GetState();
        for (const auto& [bit, what] : {std::pair{CBkRunControl::kRunning, "backup of "},
                                        std::pair{CBkRunControl::kRestoring, "restore of "}}) {
            if (state & bit)
                work += (work.empty() ? "" : ", ") + std::string(what) + control->GetProject()->GetName();
        }
    });
    return work;
}

std::vector<std::shared_ptr<CBkRunControl>> CBkProjectManager::GetRunControls() const {
    std::lock_guard lock(m_listLock);
    return m_runControls;
}

void CBkProjectManager::ForEachRunControl(const std::function<void(const std::shared_ptr<CBkRunControl>&)>& visit) const {
    std::lock_guard lock(m_listLock);
    for (const auto& control : m_runControls)
        visit(control);
}

void CBkProjectManager::InitRunStates(Time now) {
    std::lock_guard lock(m_listLock);
    for (const auto& control : m_runControls) {
        control->ReadPrjStat();
        control->EvaluateSchedule(now, -1);
        control->ReadPrjErrState();
        control->SetTimesChanged();
    }
}

void CBkProjectManager::OnTimer(Time now) {
    std::lock_guard lock(m_listLock);
    for (const auto& control : m_runControls) {
        control->CheckSchedule(now);
        control->CheckStop();
    }
}

void CBkProjectManager::LogConfig(const std::string& text) {
    if (!m_configLog)
        return;
    m_configLog->AddLine(text);
    m_configLog->Flush();
}

void CBkProjectManager::ApplyConfiguration(bool firstLoad) {
    LogConfig(firstLoad ? "#N#Start loading CFG settings" : "#N#Start apply CFG settings");
    std::lock_guard lock(m_listLock);
    std::vector<std::shared_ptr<CBkRunControl>> paused;
    for (const auto& control : m_runControls) {
        const uint32_t state = control->GetState();
        if ((state & CBkRunControl::kRunning) && !(state & CBkRunControl::kPaused)) {
            control->Pause();
            paused.push_back(control);
        }
    }
    try {
        int taskLimit, backupLogLimit, configLogLimit;
        projects::ProgramPriority priority;
        {
            std::lock_guard configLock(m_config.GetLock());
            taskLimit = m_config.nLimitTaskAmount;
            priority = m_config.iProgramPriority;
            backupLogLimit = m_config.bLimitBKLog == 1 ? m_config.nLimitBKLog : -1;
            configLogLimit = m_config.bLimitCfgLog == 1 ? m_config.nLimitCfgLog : -1;
        }
        // A limit switched off leaves the log with the limit it had.
        if (backupLogLimit > 0 && m_backupLog)
            m_backupLog->SetSizeLimit(std::max(backupLogLimit, 10));
        if (configLogLimit > 0 && m_configLog)
            m_configLog->SetSizeLimit(std::max(configLogLimit, 5));

        // Slots taken stay taken: runs holding one count against the new limit.
        if (taskLimit < 1) {
            char text[128];
            std::snprintf(text, sizeof text, "#E#Bad MAX task amount value (%d), now set it to default(3)", taskLimit);
            LogConfig(text);
            if (m_errorCounter)
                m_errorCounter->Add(1);
            taskLimit = 3;
        }
        m_taskSlots->SetLimit(taskLimit);
        if (m_runControlThread)
            m_runControlThread->SetRunPercent(RunPercentOf(priority));
    } catch (const std::exception& e) {
        LogConfig(std::string("#E#Some error occured, when apply configuration! (") + e.what() + ")");
        if (m_errorCounter)
            m_errorCounter->Add(1);
    }
    for (const auto& control : paused) {
        if (control->IsRunning())
            control->Start(nullptr, ExecutionType::None);
    }
    LogConfig(firstLoad ? "#N#Finish loading CFG settings" : "#N#Finish apply CFG settings");
}

void CBkProjectManager::RemoveAllProjects() {
    std::lock_guard lock(m_listLock);
    for (const auto& control : m_runControls)
        control->Stop();
    m_runControls.clear();
}

bool CBkProjectManager::StopAllRuns(std::chrono::milliseconds bound) {
    // Not under the list lock: the run-control thread takes it while the runs wind down.
    const std::vector<std::shared_ptr<CBkRunControl>> controls = GetRunControls();
    for (const auto& control : controls)
        control->Stop();
    std::chrono::steady_clock::time_point deadline;
    {
        std::lock_guard lock(m_stopMutex);
        if (!m_stopDeadline)
            m_stopDeadline = std::chrono::steady_clock::now() + bound;
        deadline = std::min(*m_stopDeadline, std::chrono::steady_clock::now() + bound);
    }
    // True when the thread is none or has finished by the deadline.
    const auto finishedInTime = [deadline](platform::ThreadHandle thread) {
        if (!thread.IsValid())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return thread.Wait(static_cast<uint32_t>(std::max<int64_t>(left.count(), 0))) == platform::WaitResult::Signalled;
    };
    bool allEnded = true;
    for (const auto& control : controls) {
        if (!finishedInTime(control->GetRunHandle())) {
            allEnded = false;
            std::lock_guard lock(m_stopMutex);
            if (std::find(m_namedNotStopped.begin(), m_namedNotStopped.end(), control) == m_namedNotStopped.end()) {
                m_namedNotStopped.push_back(control);
                control->LogProject('E', "Failed stop project", true);
            }
        }
    }
    // A run that has ended may still be freeing what it held: the caller (the exit among them) may
    // not take away what that touches until its thread is finished. Within the same bound; it has
    // stopped, so nothing is logged.
    for (const auto& control : controls)
        (void)finishedInTime(control->GetEndedRunHandle());
    return allEnded;
}

bool CBkProjectManager::StopRunControlThread() {
    if (!m_runControlThread)
        return true;
    m_runControlThread->RequestStop();
    const bool ended = m_runControlThread->Wait(2000) == platform::WaitResult::Signalled;
    m_runControlThread.reset();
    return ended;
}

void CBkProjectManager::OnRunCreated() {
    if (m_runControlThread)
        m_runControlThread->RunCreated();
}

int CBkProjectManager::GetRunPercent() const { return m_runControlThread ? m_runControlThread->GetRunPercent() : 0; }
