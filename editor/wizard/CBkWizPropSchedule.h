#pragma once
// The full-backup time page: at first weekly on Saturday at the time the wizard opened. With
// "Solo Backup Completo" chosen, Next skips the incremental time page. Window thread only.

#include "editor/wizard/CBkWizPropScheduleSel.h"
#include "editor/wizard/CBkWizScheduleTimePage.h"

class CBkWizPropSchedule : public CBkWizScheduleTimePage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 311;

    // `choice` is the schedule choice page's, which outlives this page.
    explicit CBkWizPropSchedule(const CBkWizPropScheduleSel::Choice& choice, QWidget* parent = nullptr);

protected:
    int NextPage() const override;

private:
    const CBkWizPropScheduleSel::Choice& m_choice;
};
