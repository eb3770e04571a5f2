#pragma once
// The template page, where each folder pass begins: a folder-type handler, a file-type template or
// the custom selection. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropFldType : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 292;
    explicit CBkWizPropFldType(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
};
