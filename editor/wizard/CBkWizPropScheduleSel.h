#pragma once
// The schedule choice page: schedule on or off; both backups or full backups only. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class CBkWizPropScheduleSel : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 312;
    explicit CBkWizPropScheduleSel(QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardNext() override;

    // "Habilitar Tarea Programada" ticked.
    bool ScheduleEnabled() const;
    // "Solo Backup Completo" chosen.
    bool FullOnly() const;
};
