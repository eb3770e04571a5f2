#pragma once
// The welcome page: what the wizard is for. Next starts the first folder pass with empty custom
// lists. Window thread only.

#include "editor/wizard/CBkWizPage.h"

struct CBkWizPass;

class CBkWizPropMain : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 290;
    // `pass` is the wizard's folder pass, whose custom lists Next empties.
    explicit CBkWizPropMain(CBkWizPass& pass, QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;

private:
    CBkWizPass& m_pass;
};
