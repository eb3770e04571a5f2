/*
 * Fills a dialog from a plain Values record, lets the person change it, and writes the record back
 * once it has passed the checks. The constructor builds the controls, puts the values in and then
 * listens for a change of kind, which shows that kind's controls and hides the rest. On OK the
 * controls are gathered into a copy; a copy that fails a check is refused with a message and the
 * dialog stays open, otherwise it replaces m_values. List positions are the stored numbers
 * themselves, so the order of the list entries must match the fields of Values.
 */
#include "editor/pages/CScheduleEditDialog.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "editor/pages/ScheduleText.h"
#include "editor/pages/TimeControls.h"
#include "gui/widgets/DialogButtons.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/stored/TypedValues.h"
#include "gui/widgets/WindowLayout.h"

using editor::FromQDate;
using editor::FromQTime;
using editor::ToQDate;
using editor::ToQTime;
using gui::WithId;

namespace {

// Position 0 is Monday, as in Values::weekdays; kWeekdayIds below must keep the same order, since
// one index serves the name, the control id and the value.
constexpr const char* kWeekdayNames[7] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
constexpr int kWeekdayIds[7] = {CScheduleEditDialog::kMonday,   CScheduleEditDialog::kTuesday,
                                CScheduleEditDialog::kWednesday, CScheduleEditDialog::kThursday,
                                CScheduleEditDialog::kFriday,   CScheduleEditDialog::kSaturday,
                                CScheduleEditDialog::kSunday};
// In the order of Kind: the position in the list is the kind, and ShowKindControls takes its
// heading from the same table.
constexpr const char* kKindNames[4] = {"Semanal", "Mensual", "Anual", "Elegir Día"};

}  // namespace

CScheduleEditDialog::CScheduleEditDialog(const QString& caption, const Values& values, QWidget* owner)
    : QDialog(owner), m_values(values) {
    setWindowTitle(caption);
    setWindowIcon(QApplication::windowIcon());

    m_kind = WithId(new QComboBox, kKind);
    for (const char* name : kKindNames)
        m_kind->addItem(QString::fromUtf8(name));
    m_kindLabel = WithId(new QLabel, kKindLabel);
    QFont bold = m_kindLabel->font();
    bold.setBold(true);
    m_kindLabel->setFont(bold);

    m_day = WithId(new QComboBox, kDay);
    editor::FillDayList(m_day);
    m_monthLabel = WithId(new QLabel(QStringLiteral("Mes")), kMonthLabel);
    m_month = WithId(new QComboBox, kMonth);
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(QString::fromStdString(editor::MonthName(month)));
    m_date = WithId(new QDateEdit, kDate);
    m_date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_date->setCalendarPopup(true);
    m_time = WithId(new QTimeEdit, kTime);
    // Only hours and minutes count; some locales' short form shows seconds.
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));

    auto* days = new QGroupBox;
    auto* daysLayout = new QGridLayout(days);
    daysLayout->addWidget(m_kindLabel, 0, 0, 1, 4);
    daysLayout->addWidget(m_day, 1, 0);
    daysLayout->addWidget(m_monthLabel, 1, 1, Qt::AlignRight);
    daysLayout->addWidget(m_month, 1, 2);
    // The date stands where the day list stands: no kind shows both.
    daysLayout->addWidget(m_date, 1, 0, 1, 2);
    // Four boxes to a row from grid row 2 on: Jueves (3) stands at row 2, column 3, and Viernes
    // (4) at row 3, column 0.
    for (int day = 0; day < 7; ++day) {
        m_weekdays[day] = WithId(new QCheckBox(QString::fromUtf8(kWeekdayNames[day])), kWeekdayIds[day]);
        daysLayout->addWidget(m_weekdays[day], 2 + day / 4, day % 4);
    }

    m_backupType = WithId(new QComboBox, kBackupType);
    // The first entry means the project's own type, so its wording follows projectBackupType while
    // its stored number stays 0.
    m_backupType->addItem(values.projectBackupType == 1 ? QStringLiteral("Diferencial ") : QStringLiteral("Incremental"));
    m_backupType->addItem(QStringLiteral("Full"));
    m_enabled = WithId(new QCheckBox(QStringLiteral("Habilitado")), kEnabled);

    // Waiting for another project and running a command afterwards are not offered: the group
    // stays hidden and the item keeps what it had.
    m_conditions = WithId(new QGroupBox(QStringLiteral(" Condiciones")), kConditions);
    auto* conditionsLayout = new QGridLayout(m_conditions);
    conditionsLayout->addWidget(new QLabel(QStringLiteral("Esperar por")), 0, 0);
    conditionsLayout->addWidget(new QLabel(QStringLiteral("Ejecutar luego")), 1, 0);
    m_conditions->setEnabled(false);
    m_conditions->setVisible(false);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Tipo de Ejecución")), 0, 0);
    form->addWidget(m_kind, 0, 1);
    form->addWidget(days, 1, 0, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Hora")), 2, 0);
    form->addWidget(m_time, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Tipo de Backup")), 3, 0);
    form->addWidget(m_backupType, 3, 1);
    form->addWidget(m_enabled, 4, 0, 1, 2);
    form->setColumnStretch(1, 1);

    QDialogButtonBox* buttons = gui::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_conditions);
    layout->addWidget(buttons);

    // The values into the controls.
    m_kind->setCurrentIndex(values.kind >= 0 && values.kind < 4 ? values.kind : -1);
    for (int day = 0; day < 7; ++day)
        m_weekdays[day]->setChecked(values.weekdays[day]);
    // The list has 32 entries, 0 the last day and 1 ... 31 the day itself, so an index outside
    // them falls back to the last day of the month.
    m_day->setCurrentIndex(values.dayIndex >= 0 && values.dayIndex <= 31 ? values.dayIndex : 0);
    m_month->setCurrentIndex(values.monthIndex >= 0 && values.monthIndex < 12 ? values.monthIndex : 0);
    m_time->setTime(ToQTime(values.time));
    m_date->setDate(ToQDate(values.date));
    m_backupType->setCurrentIndex(values.backupType == 1 ? 1 : 0);
    m_enabled->setChecked(values.enabled);
    // Called directly because the list's signal is connected further down. It gets the given kind
    // rather than the list's index, so a kind of 7 shows no heading and no controls. The controls
    // already have a parent by now; setVisible on one without a parent would open it as a window
    // of its own.
    ShowKindControls(values.kind);
    // As wide for every kind, so that switching kinds does not change the window.
    setMinimumWidth(360);
    // An index of -1 means that no entry is selected; the controls then stay as they are.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            ShowKindControls(index);
    });
    gui::PlaceDialog(this, owner);
}

void CScheduleEditDialog::ShowKindControls(int kind) {
    m_kindLabel->setText(kind >= 0 && kind < 4 ? QString::fromUtf8(kKindNames[kind]) : QString());
    editor::ShowScheduleKindControls(kind, m_day, m_monthLabel, m_month, m_date, m_weekdays);
}

// Yearly items are checked whether enabled or not, one-time runs when they are enabled. A yearly
// item with day index 0, the last day of its month, passes, since each month has one.
platform::Status CScheduleEditDialog::CheckRunDay(const Values& values, const Values* given) {
    // The month list counts from 0 and the check from 1: day 30 with month index 1 is asked as
    // month 2, day 30.
    if (values.kind == kYearly && values.dayIndex > 0)
        return projects::CheckYearlyDay(values.monthIndex + 1, values.dayIndex);
    if (values.kind != kChosenDay || !values.enabled)
        return {};
    // An item given with this day and time stays as it was, even when that time has gone by.
    const platform::LocalFields day = values.date.Breakdown();
    const platform::LocalFields time = values.time.Breakdown();
    // Compared down to the minute, because the controls show no seconds: an item given for
    // 10:00:30 and left alone comes back as 10:00:00 and must still count as unchanged.
    if (given != nullptr && given->kind == kChosenDay) {
        const platform::LocalFields givenDay = given->date.Breakdown();
        const platform::LocalFields givenTime = given->time.Breakdown();
        if (day.year == givenDay.year && day.month == givenDay.month &&
            day.day == givenDay.day && time.hour == givenTime.hour && time.minute == givenTime.minute)
            return {};
    }
    // The day comes from one value and the hour and minute from the other, so the moment tested
    // has to be put together from both.
    return projects::CheckOneTimeRun(platform::Time::FromLocal(day.year, day.month, day.day, time.hour, time.minute),
                                     platform::Time::Now());
}

// Hidden controls are read as well, so what was set for another kind is kept along with the chosen
// one. A refusal returns before m_values is touched, and GetValues then still gives the values as
// they came in.
void CScheduleEditDialog::accept() {
    // Starting from a copy carries over what has no control here: the waiting and command fields
    // and projectBackupType.
    Values values = m_values;
    values.kind = m_kind->currentIndex();
    for (int day = 0; day < 7; ++day)
        values.weekdays[day] = m_weekdays[day]->isChecked();
    values.dayIndex = m_day->currentIndex();
    values.monthIndex = m_month->currentIndex();
    // The picker knows hours and minutes; the day around them comes from the given time, or from
    // today when that is not valid. The date below is handled the same way, with the time of day
    // filled in.
    values.time = FromQTime(m_time->time(), m_values.time.IsValid() ? m_values.time : platform::Time::Now());
    values.date = FromQDate(m_date->date(), m_values.date.IsValid() ? m_values.date : platform::Time::Now());
    values.backupType = m_backupType->currentIndex();
    values.enabled = m_enabled->isChecked();
    if (values.kind == kWeekly && std::none_of(std::begin(values.weekdays), std::end(values.weekdays), [](bool on) { return on; })) {
        gui::AskMessageBox(QMessageBox::Warning, windowTitle(), QStringLiteral("Elija al menos un día de la semana!"),
                           QMessageBox::Ok, this);
        m_weekdays[0]->setFocus();
        return;
    }
    if (const platform::Status when = CheckRunDay(values, &m_values); !when) {
        gui::AskMessageBox(QMessageBox::Warning, windowTitle(), QString::fromStdString(common::SpanishErrorText(when.GetError())),
                           QMessageBox::Ok, this);
        (values.kind == kYearly ? static_cast<QWidget*>(m_day) : static_cast<QWidget*>(m_date))->setFocus();
        return;
    }
    m_values = values;
    QDialog::accept();
}
