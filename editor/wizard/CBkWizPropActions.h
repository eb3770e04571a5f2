#pragma once
// The actions page: what the user is told at the end of a run and whether the computer shuts
// down, through the editor's actions page embedded in it. Next and Back take the actions into the
// project; an address the embedded page refuses (it says why) keeps the wizard on this page, so
// that what was typed is not lost. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CPropBkActions;
struct CZkBkNotifyAccount;

class CBkWizPropActions : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 425;
    // The actions controls.
    static constexpr int kActionsDialogId = 423;

    // `mailAccount` is the wizard's configuration's mail account, which the embedded page checks a
    // mail action against; it outlives the page.
    explicit CBkWizPropActions(const CZkBkNotifyAccount& mailAccount, QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    CPropBkActions* ActionsPage() const { return m_actions; }

private:
    // The embedded page's actions into the project; false when it refused them.
    bool TakeActions();

    const CZkBkNotifyAccount& m_mailAccount;
    CPropBkActions* m_actions;
};
