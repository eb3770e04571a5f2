#pragma once
// The shell handler: the user's desktop folders (the desktop, the file manager's bookmarks, the
// recently used files, the menu entries and the autostart entries). Window thread only.

#include "editor/wizard/CBkWizFolderTypePage.h"

class CBkWizPropShell : public CBkWizFolderTypePage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 310;
    explicit CBkWizPropShell(QWidget* parent = nullptr);

    std::string GetName() const override;
    std::string GetShortName() const override;
    uint16_t GetIconId() const override;
    std::vector<HandlerRoot> Roots() const override;
};
