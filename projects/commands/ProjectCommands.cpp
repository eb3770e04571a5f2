/*
 * Takes a project from its name to a stored, listed and scheduled entry, and later out of the list
 * again. A new project is built in memory by Create, or by Copy and Rename; StoreNew then checks
 * the name and writes it, and Register hands it to the manager. An edit goes through Copy, the
 * commit of CommitEdited and ApplyEdited, in that order. The manager's list lock guards the list
 * and is released before a project is written or its schedule planned.
 */
#include "projects/commands/ProjectCommands.h"

#include <algorithm>
#include <mutex>

#include "common/SpanishErrors.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"

namespace projects {

ProjectCommands::ProjectCommands(CBkProjectManager& manager, CZkBkConfig* liveConfig)
    : m_manager(manager), m_liveConfig(liveConfig) {}

std::string ProjectCommands::ProposeName() const {
    std::lock_guard lock(m_manager.GetListLock());
    return ProposeProjectName(m_manager.GetProjectsFolder());
}

platform::Status ProjectCommands::CheckNameFree(const std::string& name, NameTexts texts) const {
    std::lock_guard lock(m_manager.GetListLock());
    return CheckProjectNameFree(m_manager.GetProjectsFolder(), name, texts);
}

std::unique_ptr<CBkProject> ProjectCommands::Create(const std::string& name, ProjectStart start) const {
    auto project = std::make_unique<CBkProject>(ProjectFolder(m_manager.GetProjectsFolder(), name), &m_manager);
    // The compression bits are cleared before the fast setting goes in, as an OR alone would mix
    // it with the default's bits; the remaining bits keep their defaults, apart from the two
    // added.
    if (start == ProjectStart::Wizard)
        project->uDetectChanges = (project->uDetectChanges & ~projects::DetectChanges::kCompressionMask) |
                                  projects::DetectChanges::kCompressionFast | projects::DetectChanges::kOpenFiles |
                                  projects::DetectChanges::kHiddenFiles;
    return project;
}

std::unique_ptr<CBkProject> ProjectCommands::Copy(const CBkRunControl& control) const {
    std::unique_ptr<CBkProject> copy;
    {
        std::lock_guard lock(m_manager.GetListLock());
        copy = std::make_unique<CBkProject>(*control.GetProject());
    }
    // Done after the list lock is released: the assignment takes the locks of both configurations
    // and may wait for them, which would otherwise hold up whoever needs the list.
    if (m_liveConfig)
        copy->GetConfig() = *m_liveConfig;
    return copy;
}

void ProjectCommands::Rename(CBkProject& copy, const std::string& name) const {
    copy.SetFolderPath(ProjectFolder(m_manager.GetProjectsFolder(), name));
}

void ProjectCommands::TakeManagerConfig(CBkProject& project) const {
    project.GetConfig() = m_manager.GetConfiguration();
}

platform::Status ProjectCommands::CheckReadWhole(const CBkProject& project) {
    // Told as the run tells it: a file that could not be opened with the system's reason in Spanish.
    const auto told = [](const platform::Error& damage) { return platform::Error("", "", common::SpanishErrorText(damage)); };
    if (platform::Status settings = project.SettingsRead(); !settings)
        return told(settings.GetError());
    // Without a password a run never reads the encryption setting; with one that cannot be read
    // either, the next Save keeps Pwd.dat and would write the setting's default beside it.
    const bool mayHavePassword = project.HasPassword() || !project.ReadPassword();
    // A failed read counts only when there is a password or the password itself could not be read;
    // a project known to have none passes even with this setting damaged.
    if (const platform::Result<bool> strong = project.ReadStrongEncryption(); !strong && mayHavePassword)
        return told(strong.GetError());
    return {};
}

platform::Status ProjectCommands::Store(CBkProject& project) {
    if (const platform::Status whole = CheckReadWhole(project); !whole)
        return platform::Error("", "", "El proyecto está dañado y no se guarda: " + whole.GetError().Text());
    if (!project.Save())
        return project.GetError();
    return {};
}

platform::Status ProjectCommands::StoreNew(CBkProject& project, NameTexts texts) const {
    if (platform::Status free = CheckNameFree(project.GetName(), texts); !free)
        return free;
    return Store(project);
}

ProjectCommit ProjectCommands::CommitNew(NameTexts texts) const {
    // The commit holds a copy of this object and may outlive it, but the copy refers to the same
    // manager and live configuration, which must last as long as the commit.
    return [commands = *this, texts](CBkProject& project) { return commands.StoreNew(project, texts); };
}

ProjectCommit ProjectCommands::CommitEdited(std::shared_ptr<CBkRunControl> control) const {
    // The captured shared pointer keeps the run control alive, so IsListed cannot mistake a later
    // control at the same address for it.
    return [commands = *this, control = std::move(control)](CBkProject& edited) -> platform::Status {
        if (!commands.IsListed(control))
            return {};
        return Store(edited);
    };
}

std::shared_ptr<CBkRunControl> ProjectCommands::Register(std::unique_ptr<CBkProject> project,
                                                         const std::function<void(const CBkProject&)>& listed) const {
    std::shared_ptr<CBkRunControl> control;
    {
        std::lock_guard lock(m_manager.GetListLock());
        control = m_manager.AddProject(std::move(project));
        if (listed)
            listed(*control->GetProject());
    }
    Replan(*control);
    return control;
}

void ProjectCommands::ApplyEdited(CBkRunControl& control, const CBkProject& edited) const {
    {
        // Assigned in place, so pointers to the listed project stay valid. Nothing is written
        // here: the edited copy has to be stored first, or list and disk differ.
        std::lock_guard lock(m_manager.GetListLock());
        *control.GetProject() = edited;
    }
    Replan(control);
}

bool ProjectCommands::IsListed(const std::shared_ptr<CBkRunControl>& control) const {
    std::lock_guard lock(m_manager.GetListLock());
    const auto& controls = m_manager.GetRunControls();
    return std::find(controls.begin(), controls.end(), control) != controls.end();
}

DeleteOutcome ProjectCommands::Delete(const CBkRunControl& control) const {
    if (control.IsRunning())
        return DeleteOutcome::Running;
    // The manager refuses a project that started running since the test above.
    if (!m_manager.DeleteProject(control.GetProject()))
        return DeleteOutcome::Failed;
    return DeleteOutcome::Deleted;
}

void ProjectCommands::Replan(CBkRunControl& control) {
    // Planned first and flagged second, so that the monitor thread finds the new plan when it sees
    // the change.
    control.EvaluateSchedule(platform::Time::Now());
    control.SetTimesChanged();
}

}  // namespace projects
