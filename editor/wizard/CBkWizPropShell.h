#pragma once
// The shell handler: the user's desktop folders (desktop, file-manager bookmarks, recently used
// files, menu entries, autostart entries). Window thread only.

#include "editor/wizard/CBkWizFolderTypePage.h"

class CBkWizPropShell : public CBkWizFolderTypePage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 310;
    explicit CBkWizPropShell(QWidget* parent = nullptr);

    std::string GetName() const override;
    bool AddFolders(CBkProject& project) override;
    std::string GetSummary() const override;
    std::string GetShortName() const override;
    uint16_t GetIconId() const override;
};
