#pragma once
// The pictures of the folders list's nodes: the project, a root folder, a listed folder, each with
// the mark of its include method (one check for the listed types, two for all files, a cross for
// a folder left out). Needs a QGuiApplication.

#include <QIcon>

namespace editor {

// `kind` as CBkFolderEditorHost::NodeKind; `includeMethod` 0, 1, 2, or -1 for no mark.
QIcon FolderNodeIcon(int kind, int includeMethod);

}  // namespace editor
