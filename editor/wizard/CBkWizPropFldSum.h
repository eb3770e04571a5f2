#pragma once
// The summary page: what the folder pass adds; Next adds the pass's roots to the project. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropFldSum : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 295;
    explicit CBkWizPropFldSum(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
};
