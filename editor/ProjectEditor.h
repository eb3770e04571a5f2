#pragma once
// The project editor and the new-project wizard as the program opens them. The editor shows the
// pages registered with its window (editor/window/EditorPages.h), the folder pages among them once
// the program has installed them (editor/folders/FolderPagesInstall.h). Window thread only.

#include <functional>
#include <memory>

#include "platform/core/Error.h"
#include "projects/commands/ProjectCommands.h"

class CBkProject;
class CZkBkConfig;
class QWidget;

namespace editor {

// Stores a project the editor or the wizard closes on: made by the project commands
// (ProjectCommands::CommitNew, CommitEdited).
using projects::ProjectCommit;

// True, after a box over `owner` names the damaged key, its section and its file and tells how to
// repair it, when a run refuses the project as damaged (ProjectCommands::CheckReadWhole): no window
// opens such a project to edit or copy it, since an OK would store the reader's default over the
// damaged key.
bool RefuseDamagedProject(const CBkProject& project, QWidget* owner);

// Runs the editor modally over `owner` on `project` (the caller's copy of a project) and returns
// true when it closed with OK; the copy then holds the changes, which the caller assigns back.
// With `commit`, OK stores the copy first and the editor stays open while that fails. A damaged
// project is refused (RefuseDamagedProject) and gives false.
bool EditProject(CBkProject& project, QWidget* owner, ProjectCommit commit = {});

// What the new-project wizard ended with: the project it built (null after a cancel) and the
// final page's two choices.
struct WizardResult {
    std::unique_ptr<CBkProject> project;
    bool editAfter = false;
    bool startNow = false;
};

// Runs the new-project wizard modally over `owner`, starting from a copy of `start` (named, defaults
// set by the caller), which it never changes. Finish gives the project built (in memory; nothing is
// written to disk but by `commit`), and only Finish hands the drives the wizard detected to
// `config`, under its lock. A cancelled wizard gives no project and leaves `config` as it was. With
// `commit`, Finish stores the project first (unless the editor is to open after it) and the wizard
// stays open while that fails.
WizardResult RunProjectWizard(const CBkProject& start, CZkBkConfig& config, QWidget* owner,
                              ProjectCommit commit = {});

}  // namespace editor
