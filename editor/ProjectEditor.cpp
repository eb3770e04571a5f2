#include "editor/ProjectEditor.h"

#include "editor/window/CBkProjectDlg.h"
#include "gui/widgets/WindowLayout.h"

namespace editor {

void InstallEditorPages() {}

bool EditProject(CBkProject& project, QWidget* owner) {
    InstallEditorPages();
    CBkProjectDlg dialog(project, owner);
    if (!dialog.HasStoredPlacement())
        gui::PlaceDialog(&dialog, owner);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace editor
