#pragma once
// The schedule choice page: whether the project runs on a schedule, and with both backups (the
// project's incremental or differential one and a full one) or full backups only. It decides which
// time pages follow; Finish reads the choice to add the schedule items. Window thread only.

#include "editor/wizard/CBkWizPage.h"

class QCheckBox;
class QRadioButton;

class CBkWizPropScheduleSel : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 312;
    enum Control { kScheduleEnable = 1123, kBothBackups = 1161, kFullOnly = 1160 };
    // m_nScheduleKind.
    enum ScheduleKind { kKindBoth = 0, kKindFullOnly = 1 };

    explicit CBkWizPropScheduleSel(QWidget* parent = nullptr);

    void OnSetActive() override;
    // The schedule off: on to the password page; on: the full backup's time.
    int OnWizardNext() override;
    int OnWizardBack() override;

    // "Habilitar Tarea Programada" ticked, as the page was left.
    bool ScheduleEnabled() const { return m_bScheduleEnable; }
    // "Solo Backup Completo" chosen, as the page was left.
    bool FullOnly() const { return m_nScheduleKind == kKindFullOnly; }

private:
    void TakeChoice();
    void FollowScheduleEnable();

    bool m_bScheduleEnable = true;
    int m_nScheduleKind = kKindBoth;
    QCheckBox* m_enable;
    QRadioButton* m_both;
    QRadioButton* m_fullOnly;
};
