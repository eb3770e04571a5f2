#pragma once
// The backup-type page: incremental or differential runs (the project's PrjType), taken into the
// project on Next and on Back. The type also names the backups on the schedule pages. Window
// thread only.

#include "editor/wizard/CBkWizPage.h"

class QRadioButton;

class CBkWizPropBackupType : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 344;
    enum Control { kIncremental = 1348, kDifferential = 1349 };

    explicit CBkWizPropBackupType(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

private:
    void TakeType();

    QRadioButton* m_incremental;
    QRadioButton* m_differential;
};
