#pragma once
// The project editor as the program opens it: with every page the libraries above its window give
// it. Window thread only.

class CBkProject;
class QWidget;

namespace editor {

// Registers the pages and the folders list that the editor's window hosts; once is enough, more
// calls change nothing.
void InstallEditorPages();

// Runs the editor modally over `owner` on `project` (the caller's copy of a project) and returns
// true when it closed with OK; the copy then holds the changes, which the caller assigns back.
bool EditProject(CBkProject& project, QWidget* owner);

}  // namespace editor
