#pragma once
// The actions page: what the user is told at the end of a run and whether the computer shuts
// down, through the editor's actions page embedded in it. Next and Back take the actions into the
// project; an address the embedded page refuses (it says why) keeps the wizard on this page, so
// that what was typed is not lost. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CPropBkActions;

class CBkWizPropActions : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 425;
    // The actions controls.
    static constexpr int kActionsDialogId = 423;

    explicit CBkWizPropActions(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    CPropBkActions* ActionsPage() const { return m_actions; }

private:
    // The embedded page's actions into the project; false when it refused them.
    bool TakeActions();

    CPropBkActions* m_actions;
};
