#pragma once
// The full-backup time page. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkScheduleItem;

class CBkWizPropSchedule : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 311;
    explicit CBkWizPropSchedule(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;

    // The full backup's schedule entry, as Finish adds it.
    void FillScheduleItem(CBkScheduleItem& item) const;
};
