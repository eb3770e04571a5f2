#pragma once
// The target page: where the project's archives go. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropTarget : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 322;
    explicit CBkWizPropTarget(QWidget* parent = nullptr);

    void OnSetActive() override;
};
