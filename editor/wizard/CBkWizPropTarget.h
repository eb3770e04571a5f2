#pragma once
// The target page: where the project's archives go, through the editor's target page embedded in
// it. The embedded page works on the wizard's own copy of the configuration (it detects the drives
// into it), never on the live one. Next and Back both take the target into the project; a target
// the embedded page refuses (it says why) keeps the wizard on this page, so that the project never
// holds a target the user did not choose. Next also wants a target the first backup can write to:
// a removable drive with a drive chosen, a folder of the user's own that is named. Back takes what
// is there, so that nothing typed is lost on the way back. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CPropBkTarget;
class CZkBkConfig;

class CBkWizPropTarget : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 322;
    // The wizard's variant of the target controls.
    static constexpr int kTargetDialogId = 323;

    // `config` is the wizard's copy of the configuration, into which the embedded page detects the
    // drives; it outlives the page.
    explicit CBkWizPropTarget(CZkBkConfig& config, QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    // The embedded page; null until the page is first shown.
    CPropBkTarget* TargetPage() const { return m_target; }

private:
    // The embedded page's values into the project; false when it refused them, or when
    // `wantUsable` and no drive or folder is chosen where the kind needs one (the person is told).
    bool TakeTarget(bool wantUsable);
    // True when the embedded page's target names its drive or folder; else says what is missing.
    bool AskForMissingTarget();

    CZkBkConfig& m_config;
    CPropBkTarget* m_target = nullptr;
};
