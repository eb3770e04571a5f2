#pragma once
// The password page: the archives' password and the AES choice. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropSetPwd : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 361;
    explicit CBkWizPropSetPwd(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardBack() override;
};
