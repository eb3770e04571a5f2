#pragma once
// The project editor as the program opens it: with every page the libraries above its window give
// it. Window thread only.

class CBkProject;
class CZkBkConfig;
class QWidget;

namespace editor {

// Registers the pages and the folders list that the editor's window hosts; once is enough, more
// calls change nothing.
void InstallEditorPages();

// Runs the editor modally over `owner` on `project` (the caller's copy of a project) and returns
// true when it closed with OK; the copy then holds the changes, which the caller assigns back.
bool EditProject(CBkProject& project, QWidget* owner);

// What the new-project wizard ended with: Finish (and then the final page's two choices) or not.
struct WizardResult {
    bool finished = false;
    bool editAfter = false;
    bool startNow = false;
};

// Runs the new-project wizard modally over `owner` on `project` (named, defaults set by the caller).
// The wizard works on copies of both: only Finish changes `project` (in memory; nothing is written
// to disk), and only Finish hands the drives the wizard detected to `config`, under its lock. A
// cancelled wizard leaves both as they were.
WizardResult RunProjectWizard(CBkProject& project, CZkBkConfig& config, QWidget* owner);

}  // namespace editor
