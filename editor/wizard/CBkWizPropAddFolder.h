#pragma once
// The more-folders page: another folder pass, or on to the target. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropAddFolder : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 296;
    explicit CBkWizPropAddFolder(QWidget* parent = nullptr);

    void OnSetActive() override;
};
