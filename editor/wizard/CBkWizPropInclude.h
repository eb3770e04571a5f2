#pragma once
// The include page: the file types the roots of the current folder pass back up. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropInclude : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 293;
    explicit CBkWizPropInclude(QWidget* parent = nullptr);

    void OnSetActive() override;
};
