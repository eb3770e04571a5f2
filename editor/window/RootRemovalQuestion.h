#pragma once
// The question before a root folder leaves a project's list (the editor's and the wizard's): the
// window's own caption and question, and below them that only the list changes, as the question
// alone could be read otherwise: the folder and its files stay on the disk.

#include <string>

#include <QString>

class QWidget;

namespace editor {

// True when the person answers Yes.
bool AskRemoveRootFolder(QWidget* owner, const QString& caption, const QString& question, const std::string& path);

}  // namespace editor
