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
    enum ScheduleKind { kKindBoth = 0, kKindFullOnly = 1 };
    // The choice as the page was last left; the time and password pages route by it and Finish
    // adds the schedule items by it.
    struct Choice {
        bool m_bScheduleEnable = true;
        int m_nScheduleKind = kKindBoth;

        // "Habilitar Tarea Programada" ticked.
        bool ScheduleEnabled() const { return m_bScheduleEnable; }
        // "Solo Backup Completo" chosen.
        bool FullOnly() const { return m_nScheduleKind == kKindFullOnly; }
    };

    explicit CBkWizPropScheduleSel(QWidget* parent = nullptr);

    void OnSetActive() override;
    // The schedule off: on to the password page; on: the full backup's time.
    int OnWizardNext() override;
    int OnWizardBack() override;

    // The choice, which lives as long as the page.
    const Choice& GetChoice() const { return m_choice; }

private:
    void TakeChoice();
    void FollowScheduleEnable();

    Choice m_choice;
    QCheckBox* m_enable;
    QRadioButton* m_both;
    QRadioButton* m_fullOnly;
};
