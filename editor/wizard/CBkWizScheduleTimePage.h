#pragma once
// What the two schedule time pages share: when the full backup, or the project's incremental or
// differential one, runs (weekly on chosen weekdays, monthly, yearly, or on a chosen day) and at
// what time. The pages only hold the values; Finish turns them into the project's schedule items
// (FillScheduleItem). The values stay as left for the whole run of the wizard. Window thread only.

#include <optional>

#include "editor/pages/CScheduleEditDialog.h"
#include "editor/wizard/CBkWizPage.h"
#include "platform/core/Time.h"
#include "projects/project/CBkScheduleItem.h"

class CBkProject;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QTimeEdit;

namespace editor {

// How the schedule pages name the project's own backups: "Incremental" or "Diferencial ".
const char* ScheduleBackupName(const CBkProject& project);

// The time the pages propose, on the date of `now` (which stands for "today"): the first whole hour
// at least half an hour ahead (01:00 for 23:40). Never the minute now running, or one the person is
// likely to reach before Finish: a schedule due in it would start a run at once, beside the one
// "Iniciar Backup Ahora" starts.
platform::Time ProposedScheduleTime(platform::Time now);

// True when the time `proposal` proposed at `proposedAt` has come by `now`, or is less than a
// minute ahead: its first occurrence after `proposedAt` (the next day's when the hour proposed was
// past midnight) is no later than a minute from `now`. A schedule at it would fall due at once.
bool ProposalHasCome(platform::Time proposal, platform::Time proposedAt, platform::Time now);

}  // namespace editor

class CBkWizScheduleTimePage : public CBkWizPage {
    Q_OBJECT
public:
    enum Control {
        kKind = 1030,
        kTime = 1109,
        kDay = 1118,
        kKindLabel = 1119,
        kMonthLabel = 1142,
        kMonth = 1143,
        kDate = 1110,
        kMonday = 1111,  // ... kMonday + 6 Sunday
    };
    // m_nKind, the entries of the kind list.
    enum Kind { kWeekly = 0, kMonthly = 1, kYearly = 2, kChosenDay = 3 };

    void OnSetActive() override;
    // Takes the controls; a weekly run without a weekday would never run and is refused with a
    // word, the page staying.
    int OnWizardNext() override;
    int OnWizardBack() override;

    // Every field of a schedule item from the values (the id is left to the project).
    void FillScheduleItem(CBkScheduleItem& item) const;

    // The time of day proposed as at `now` (ProposedScheduleTime), in the values and the control;
    // the page proposes one as it is made.
    void Propose(platform::Time now);
    // At Finish: a proposed time left as it was that has come by `now`, or is less than a minute
    // ahead (ProposalHasCome), is proposed again as at `now`; the new time, or nothing when the
    // time stands (a time the person set always does).
    std::optional<platform::Time> ProposeAgainIfCome(platform::Time now);

    int m_nKind = kWeekly;
    platform::Time m_tmTime;  // the time of day; its date gives a weekly or monthly item's month and year
    int m_nDay = 0;           // 0 the last day of the month, 1 ... 31
    int m_nMonth = 0;         // 0 "Enero" ... 11 "Diciembre"
    platform::Time m_tmDate;  // the chosen day
    bool m_bWeekdays[7];      // Monday ... Sunday

protected:
    // `weekdays`: the days ticked at first, Monday first; `backupType` is what the items run.
    CBkWizScheduleTimePage(int dialogId, const QString& caption, const QString& kindLabel, const bool (&weekdays)[7],
                           projects::ScheduleBackup backupType, QWidget* parent);
    // Where Next goes once the values are taken.
    virtual int NextPage() const { return kDefault; }

private:
    // Takes the controls; with `check`, false, having said why, for an item that would never run:
    // a weekly run without a weekday, a yearly day its month lacks, a one-time run in the past.
    bool TakeValues(bool check);
    // The item the values taken describe, as the schedule dialog holds one.
    CScheduleEditDialog::Values ItemValues() const;
    void ShowKindControls(int kind);

    projects::ScheduleBackup m_backupType;
    platform::Time m_proposal;    // the time last proposed
    platform::Time m_proposedAt;  // when it was
    QComboBox* m_kind;
    QTimeEdit* m_time;
    QLabel* m_kindLabel;
    QComboBox* m_day;
    QLabel* m_monthLabel;
    QComboBox* m_month;
    QDateEdit* m_date;
    QCheckBox* m_weekdays[7];
};
