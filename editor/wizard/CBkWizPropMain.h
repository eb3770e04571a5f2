#pragma once
// The welcome page: what the wizard is for. Next starts the first folder pass with empty custom
// lists. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropMain : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 290;
    explicit CBkWizPropMain(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
};
