#pragma once
// The folder page: the root folders of the current folder pass. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropFldLoc : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 291;
    explicit CBkWizPropFldLoc(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardBack() override;
};
