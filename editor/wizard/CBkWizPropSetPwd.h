#pragma once
// The password page: whether the project's archives are protected by a password, the password
// typed twice, and strong (AES-256) encryption. Next stores the password only through the
// project's scrambled store (never in the clear in project.cfg) once both edits agree and are not
// empty; otherwise it says why and stays. Back skips the time pages the schedule choice left out
// and writes nothing. Window thread only.

#include "editor/wizard/CBkWizPage.h"
#include "editor/wizard/CBkWizPropScheduleSel.h"

class QCheckBox;
class QLineEdit;

class CBkWizPropSetPwd : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 361;
    enum Control { kProtect = 1360, kPassword = 1358, kConfirm = 1359, kStrong = 1373 };

    // `schedule` is the schedule choice page's choice, which outlives this page.
    explicit CBkWizPropSetPwd(const CBkWizPropScheduleSel::Choice& schedule, QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

private:
    void FollowProtect();
    void Refuse(const QString& text);

    const CBkWizPropScheduleSel::Choice& m_schedule;
    QCheckBox* m_protect;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QCheckBox* m_strong;
};
