#pragma once
// "Editar Hora Programada": one schedule item of a project as the project page adds or edits it:
// the kind (weekly, monthly, yearly, on a chosen day), its days, the time, the backup type and
// whether it is enabled. The dialog works on plain values, never on the project; the caller builds
// them from an item and the item from them after OK. The conditions of an item (wait for a
// project, run a command) are not offered and pass through unchanged. Window thread only.

#include <QDialog>
#include <QString>

#include "platform/core/Error.h"
#include "platform/core/Time.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QTimeEdit;

class CScheduleEditDialog : public QDialog {
    Q_OBJECT
public:
    enum Control {
        kKind = 1030,
        kKindLabel = 1119,
        kDay = 1118,
        kMonthLabel = 1142,
        kMonth = 1143,
        kTime = 1109,
        kDate = 1110,
        kBackupType = 1141,
        kEnabled = 1144,
        kMonday = 1111,
        kTuesday = 1112,
        kWednesday = 1113,
        kThursday = 1114,
        kFriday = 1115,
        kSaturday = 1116,
        kSunday = 1117,
        kConditions = 1277,
    };
    // The kinds of the list, in its order (the item's kinds).
    enum Kind { kWeekly = 0, kMonthly = 1, kYearly = 2, kChosenDay = 3 };

    struct Values {
        int kind = -1;             // Kind; another number shows no kind's controls
        bool weekdays[7] = {};     // Monday ... Sunday
        int dayIndex = 0;          // 0 the last day of the month, 1 ... 31 the day
        int monthIndex = 0;        // 0 "Enero" ... 11 "Diciembre"
        platform::Time time = platform::Time(0);  // only hours and minutes count
        platform::Time date = platform::Time(0);  // only year, month and day count
        int backupType = 0;        // 0 the project's type, 1 "Full"
        int projectBackupType = 0; // names the first type entry: 0 "Incremental", 1 "Diferencial "
        bool enabled = false;
        // Not offered; kept as given.
        int waitKind = 0;
        QString waitProject;
        int runKind = 0;
        QString command;
    };

    CScheduleEditDialog(const QString& caption, const Values& values, QWidget* owner);

    // After OK: the values as the person left them; otherwise as given.
    const Values& GetValues() const { return m_values; }

    // Takes the controls; a weekly item without a weekday, a yearly one on a day its month lacks
    // (30 February) and a new one-time run in the past would never run: each is refused with a
    // word, the dialog staying open.
    void accept() override;

    // Whether the item `values` describe ever runs: a yearly day its month has, a one-time run not
    // in the past. An enabled one-time run kept at the day and time it was `given` (null: a new
    // item) passes, even when that time has gone by.
    static platform::Status CheckRunDay(const Values& values, const Values* given);

private:
    void ShowKindControls(int kind);

    Values m_values;
    QComboBox* m_kind;
    QLabel* m_kindLabel;
    QComboBox* m_day;
    QLabel* m_monthLabel;
    QComboBox* m_month;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QCheckBox* m_weekdays[7];
    QComboBox* m_backupType;
    QCheckBox* m_enabled;
    QGroupBox* m_conditions;
};
