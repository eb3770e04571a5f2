#pragma once
// The incremental (or differential) backup time page. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkScheduleItem;

class CBkWizPropScheduleInc : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 313;
    explicit CBkWizPropScheduleInc(QWidget* parent = nullptr);

    void OnSetActive() override;

    // The incremental backup's schedule entry, as Finish adds it.
    void FillScheduleItem(CBkScheduleItem& item) const;
};
