#pragma once
// The project commands below the windows: the model half of making, copying, storing, listing and
// deleting a project, with the one name rule (projects/project/ProjectNames.h). The task monitor asks
// the questions and keeps the rows; the new-project wizard and the project editor store through the
// commits made here; tools that make a project of their own (the benchmark driver) go through the
// same steps. A light view of the project manager, made where it is needed; window thread (or a
// tool's main thread), as the project list's changes are.
//
// The list lock is taken for each step alone, never across a question: a window that asks between
// two steps finds the project again before it acts (IsListed).

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Error.h"
#include "projects/project/ProjectNames.h"

class CBkProject;
class CBkProjectManager;
class CBkRunControl;
class CZkBkConfig;

namespace projects {

// Stores a project that the editor or the wizard closes on; a failure keeps the window open, its
// text shown as it stands.
using ProjectCommit = std::function<platform::Status(CBkProject& project)>;

// What a new project starts from.
enum class ProjectStart {
    // What the new-project wizard starts from: the settings' defaults, with fast compression, and
    // hidden and open files taken.
    Wizard,
    // The settings' defaults alone, for a tool that sets the project up itself.
    Plain,
};

// What deleting a project came to.
enum class DeleteOutcome {
    Deleted,  // gone from the list and from the disk
    Running,  // its backup runs: nothing changed
    Failed,   // the manager refused (a run started meanwhile, the folder could not be moved aside)
};

class ProjectCommands {
public:
    // `liveConfig` is the configuration a copy to edit takes (the settings as they are now); without
    // it the copy keeps the one it was copied with.
    explicit ProjectCommands(CBkProjectManager& manager, CZkBkConfig* liveConfig = nullptr);

    // The name a new or copied project is offered.
    std::string ProposeName() const;
    // Success when a new project can take the name; the refusal in `texts` otherwise.
    platform::Status CheckNameFree(const std::string& name, NameTexts texts) const;

    // A project named `name` in the projects folder, owned by the manager; nothing is written.
    std::unique_ptr<CBkProject> Create(const std::string& name, ProjectStart start) const;
    // A copy of a listed project, taken under the list lock, with the live configuration: to edit, or
    // to become another project through Rename.
    std::unique_ptr<CBkProject> Copy(const CBkRunControl& control) const;
    // The copy becomes the new project `name` in the projects folder; nothing is written.
    void Rename(CBkProject& copy, const std::string& name) const;
    // A project the new-project wizard finished takes the manager's configuration as it is now: the
    // wizard worked on copies, and its Finish gave the drives it detected to that configuration.
    void TakeManagerConfig(CBkProject& project) const;

    // Success when the project was read whole by the rule its runs read it by: a failure, naming the
    // file, the section and the key in Spanish, when a run refuses it as damaged (a setting that
    // could not be read, CBkProject::SettingsRead; with a password, the encryption setting). Such a
    // project holds the reader's default in place of the damaged key, which no one chose: the
    // windows neither open it to edit nor store it. The person repairs the key in project.cfg (a
    // text file) and starts the program again, or deletes the project and makes it anew; the
    // refusal tells her so (editor::RefuseDamagedProject).
    static platform::Status CheckReadWhole(const CBkProject& project);
    // Writes the project, unless it is damaged (CheckReadWhole); the failure's text for the person.
    static platform::Status Store(CBkProject& project);
    // Stores a project made by the new or copy command once its name is free: something may have
    // taken the name since it was asked for, and a save over it would write into another project's
    // folder.
    platform::Status StoreNew(CBkProject& project, NameTexts texts) const;
    // The commit of a new or copied project's wizard or editor: StoreNew.
    ProjectCommit CommitNew(NameTexts texts) const;
    // The commit of the editor on a listed project's copy: the copy is stored while the project is
    // listed; a project deleted meanwhile is not written, and the commit succeeds so that the editor
    // closes (there is nothing left to edit; IsListed says so afterwards). Runs take their copy of
    // the project on the thread that runs these commands, so the save needs no lock.
    ProjectCommit CommitEdited(std::shared_ptr<CBkRunControl> control) const;

    // Lists a stored project and plans its schedule; `listed` runs under the list lock with the
    // listed project, so that a row the caller adds for it keeps the list's order.
    std::shared_ptr<CBkRunControl> Register(std::unique_ptr<CBkProject> project,
                                            const std::function<void(const CBkProject&)>& listed = {}) const;
    // The listed project takes the settings of its edited copy (under the list lock), and its
    // schedule is planned again. A run in progress keeps the project it started with.
    void ApplyEdited(CBkRunControl& control, const CBkProject& edited) const;
    // The run control is still in the manager's list.
    bool IsListed(const std::shared_ptr<CBkRunControl>& control) const;
    // Takes an idle project out of the list and deletes its folder.
    DeleteOutcome Delete(const CBkRunControl& control) const;

private:
    // The schedule planned from now; the monitor thread fills in the status and both times once it
    // sees the change.
    static void Replan(CBkRunControl& control);

    CBkProjectManager& m_manager;
    CZkBkConfig* m_liveConfig;
};

}  // namespace projects
