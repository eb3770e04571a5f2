#pragma once
// The target page: where the project's archives go, through the editor's target page embedded in
// it. The embedded page works on the wizard's own copy of the configuration (it detects the drives
// into it), never on the live one. Next and Back both take the target into the project; a target
// the embedded page refuses (it says why) keeps the wizard on this page, so that the project never
// holds a target the user did not choose. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CPropBkTarget;

class CBkWizPropTarget : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 322;
    // The wizard's variant of the target controls.
    static constexpr int kTargetDialogId = 323;

    explicit CBkWizPropTarget(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    // The embedded page; null until the page is first shown (it needs the sheet's configuration).
    CPropBkTarget* TargetPage() const { return m_target; }

private:
    // The embedded page's values into the project; false when it refused them.
    bool TakeTarget();

    CPropBkTarget* m_target = nullptr;
};
