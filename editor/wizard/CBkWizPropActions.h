#pragma once
// The actions page: what is told at the end of a run. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropActions : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 425;
    explicit CBkWizPropActions(QWidget* parent = nullptr);

    void OnSetActive() override;
};
