#pragma once
// The backup-type page: incremental or differential. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropBackupType : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 344;
    explicit CBkWizPropBackupType(QWidget* parent = nullptr);

    void OnSetActive() override;
};
