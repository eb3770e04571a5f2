#pragma once
// The mail handler: the data folders of the user's mail program (Thunderbird or Evolution) under
// the home folder. Window thread only.

#include "editor/wizard/CBkWizFolderTypePage.h"

class CBkWizPropMailLoc : public CBkWizFolderTypePage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 308;
    explicit CBkWizPropMailLoc(QWidget* parent = nullptr);

    std::string GetName() const override;
    bool AddFolders(CBkProject& project) override;
    std::string GetSummary() const override;
    std::string GetShortName() const override;
    uint16_t GetIconId() const override;
};
