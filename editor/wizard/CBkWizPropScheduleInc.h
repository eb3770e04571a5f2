#pragma once
// The incremental (or differential) backup time page: at first weekly on every day but Saturday,
// the full backup's day, at the time the wizard opened. Its title names the project's backup type.
// Window thread only.

#include "editor/wizard/CBkWizScheduleTimePage.h"

class CBkWizPropScheduleInc : public CBkWizScheduleTimePage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 313;

    explicit CBkWizPropScheduleInc(QWidget* parent = nullptr);

    void OnSetActive() override;
};
