#pragma once
// The page of the editor's "Add new root folder" node: a warning that only root folders are added
// here, and the button that adds one (the editor's AddRootFolder).

#include "gui/widgets/CPropBkShape.h"

class CBkProjectDlg;

class CPropBkNewFolder : public CPropBkShape {
    Q_OBJECT
public:
    enum Control { kAddButton = 1137 };

    CPropBkNewFolder(CBkProjectDlg& editor, QWidget* parent);
};
