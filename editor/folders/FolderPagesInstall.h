#pragma once
// Gives the project editor its folder page (root and sub-folder nodes) and its folders list. The
// program calls it once at start-up, before an editor opens, with the task monitor's file-type
// choosers (which keep their groups built between runs). Window thread only.

#include <functional>

class CFileTypeSelectDialog;

namespace editor {

// `choosers` gives the include (true) or exclude chooser; it may give null.
void InstallFolderPages(std::function<CFileTypeSelectDialog*(bool include)> choosers);

}  // namespace editor
