#pragma once
// The exclude page: the file types the roots of the current folder pass leave out. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropExclude : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 294;
    explicit CBkWizPropExclude(QWidget* parent = nullptr);

    void OnSetActive() override;
};
