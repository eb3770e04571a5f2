#pragma once
// The file-options page: the project's default selection rules and compression. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropFileAttr : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 327;
    explicit CBkWizPropFileAttr(QWidget* parent = nullptr);

    void OnSetActive() override;
};
