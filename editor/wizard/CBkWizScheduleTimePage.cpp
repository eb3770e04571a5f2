/*
 * Runs a page that sets when a scheduled backup starts: weekly, monthly, yearly or on one chosen
 * day. Values live twice, in the controls and in members; TakeValues() copies controls to members,
 * and ItemValues() and FillScheduleItem() read the members, so an edit reaches them through Next
 * or Back. Next validates and asks NextPage() for the route, while Back stores without checks. The
 * start time is a proposal computed from the clock, which ProposeAgainIfCome() renews if it has
 * come and the user left it alone.
 */
#include "editor/wizard/CBkWizScheduleTimePage.h"

#include <algorithm>
#include <iterator>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QTimeEdit>

#include "common/SpanishErrors.h"
#include "editor/pages/CScheduleEditDialog.h"
#include "editor/pages/TimeControls.h"
#include "editor/window/ScheduleItemValues.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/project/CBkProject.h"

using gui::WithId;

namespace {

// Indexed by kind, in step with the day-row texts below and the kWeekly to kChosenDay range tested
// in ShowKindControls().
constexpr const char* kKindNames[4] = {"Semanal", "Mensual", "Anual", "Elegir Día"};
// What the label over the day row says for each kind.
constexpr const char* kDayRowTexts[4] = {"Semanal", "Mensual", "Diario", "Elegir Día"};
constexpr const char* kMonthNames[12] = {"Enero", "Febrero", "Marzo",      "Abril",   "May",       "Junio",
                                         "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
// Monday first: the index matches the weekday flags and the kMonday + day control ids.
constexpr const char* kWeekdayNames[7] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};

}  // namespace

namespace editor {

// Any type other than Incremental is named as differential.
const char* ScheduleBackupName(const CBkProject& project) {
    return project.PrjType == projects::BackupType::Incremental ? "Incremental" : "Diferencial ";
}

// Adds half an hour, counting a started minute as whole, then rounds up to a full hour. 10:05:00
// gives 635 minutes and 11:00; 10:30:01 gives 661 and 12:00. At 23:10:00 the sum is 1420, hour 24
// wraps to 0 and the date stays today's, so the result lies before `now`; ProposalHasCome() allows
// for that.
platform::Time ProposedScheduleTime(platform::Time now) {
    platform::LocalFields fields = now.Breakdown();
    const int minutes = fields.hour * 60 + fields.minute + (fields.second > 0 ? 1 : 0) + 30;
    fields.hour = (minutes + 59) / 60 % 24;
    fields.minute = 0;
    fields.second = 0;
    return platform::Time::FromLocal(fields);
}

// True once less than a minute is left or the time has passed: a proposal for 11:00 has come at
// 10:59:30 (30 seconds left) but not at 10:58:30 (90).
bool ProposalHasCome(platform::Time proposal, platform::Time proposedAt, platform::Time now) {
    platform::Time due = proposal;
    // A proposal earlier than the moment it was made has wrapped past midnight and means the next
    // day: 00:00 proposed at 23:10 is due fifty minutes later.
    if (due < proposedAt) {
        platform::LocalFields fields = due.Breakdown();
        ++fields.day;
        due = platform::Time::FromLocal(fields);
    }
    return due - now < 60;
}

}  // namespace editor

CBkWizScheduleTimePage::CBkWizScheduleTimePage(int dialogId, const QString& caption, const QString& kindLabel,
                                               const bool (&weekdays)[7], projects::ScheduleBackup backupType,
                                               QWidget* parent)
    : CBkWizPage(dialogId, caption, parent), m_backupType(backupType) {
    // One clock reading feeds the time, the proposal and its moment, so they cannot disagree
    // across an hour change.
    const platform::Time now = platform::Time::Now();
    m_tmTime = m_proposal = editor::ProposedScheduleTime(now);
    m_proposedAt = now;
    // A one-time run is proposed for tomorrow: today at this minute is past by the time Next is
    // pressed.
    m_tmDate = now + 24 * 60 * 60;
    std::copy(std::begin(weekdays), std::end(weekdays), std::begin(m_bWeekdays));

    m_kind = WithId(new QComboBox, kKind);
    for (const char* name : kKindNames)
        m_kind->addItem(QString::fromUtf8(name));
    m_time = WithId(new QTimeEdit, kTime);
    // Only hours and minutes count; some locales' short form shows seconds.
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_kindLabel = WithId(new QLabel(QStringLiteral("Elegir Fecha")), kKindLabel);
    m_day = WithId(new QComboBox, kDay);
    editor::FillDayList(m_day);
    m_monthLabel = WithId(new QLabel(QStringLiteral("Mes")), kMonthLabel);
    m_month = WithId(new QComboBox, kMonth);
    for (const char* name : kMonthNames)
        m_month->addItem(QString::fromUtf8(name));
    m_date = WithId(new QDateEdit, kDate);
    m_date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_date->setCalendarPopup(true);

    auto* layout = new QGridLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(kindLabel), 0, 0);
    layout->addWidget(m_kind, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Hora")), 1, 0);
    layout->addWidget(m_time, 1, 1, 1, 2);
    layout->addWidget(m_kindLabel, 2, 0);
    layout->addWidget(m_day, 2, 1);
    // The date stands where the day list stands: no kind shows both.
    layout->addWidget(m_date, 2, 1, 1, 2);
    layout->addWidget(m_monthLabel, 3, 0);
    layout->addWidget(m_month, 3, 1);
    auto* days = new QGridLayout;
    for (int day = 0; day < 7; ++day) {
        // Four to a row: Saturday, day 5, lands in row 1, column 1.
        m_weekdays[day] = WithId(new QCheckBox(QString::fromUtf8(kWeekdayNames[day])), kMonday + day);
        days->addWidget(m_weekdays[day], day / 4, day % 4);
    }
    layout->addLayout(days, 4, 0, 1, 3);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(5, 1);

    m_kind->setCurrentIndex(m_nKind);
    m_time->setTime(editor::ToQTime(m_tmTime));
    m_day->setCurrentIndex(m_nDay);
    m_month->setCurrentIndex(m_nMonth);
    m_date->setDate(editor::ToQDate(m_tmDate));
    for (int day = 0; day < 7; ++day)
        m_weekdays[day]->setChecked(m_bWeekdays[day]);
    // The signal is connected after the index is set, so the first layout needs this call.
    ShowKindControls(m_nKind);
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int kind) { ShowKindControls(kind); });
}

void CBkWizScheduleTimePage::ShowKindControls(int kind) {
    // A combo box reports -1 with nothing selected; the range test keeps that from indexing the
    // text table.
    const bool known = kind >= kWeekly && kind <= kChosenDay;
    m_kindLabel->setText(known ? QString::fromUtf8(kDayRowTexts[kind]) : QString());
    const bool dayRow = kind == kMonthly || kind == kYearly || kind == kChosenDay;
    m_kindLabel->setEnabled(dayRow);
    m_kindLabel->setVisible(dayRow);
    editor::ShowScheduleKindControls(kind, m_day, m_monthLabel, m_month, m_date, m_weekdays);
}

void CBkWizScheduleTimePage::OnSetActive() {
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
}

// With `check` false it stores whatever the controls hold and returns true. With it true, a weekly
// choice without a day is refused before any member changes, but a refused run day returns after
// they have.
bool CBkWizScheduleTimePage::TakeValues(bool check) {
    const int kind = m_kind->currentIndex();
    bool weekdays[7];
    for (int day = 0; day < 7; ++day)
        weekdays[day] = m_weekdays[day]->isChecked();
    if (check && kind == kWeekly && std::none_of(std::begin(weekdays), std::end(weekdays), [](bool on) { return on; })) {
        gui::AskMessageBox(QMessageBox::Warning, AppTitle(), QStringLiteral("Elija al menos un día de la semana!"),
                           QMessageBox::Ok, this);
        m_weekdays[0]->setFocus();
        return false;
    }
    m_nKind = kind;
    std::copy(std::begin(weekdays), std::end(weekdays), std::begin(m_bWeekdays));
    m_tmTime = editor::FromQTime(m_time->time(), m_tmTime);
    m_nDay = m_day->currentIndex();
    m_nMonth = m_month->currentIndex();
    m_tmDate = editor::FromQDate(m_date->date(), m_tmDate);
    if (!check)
        return true;
    // CheckRunDay() gets ItemValues(), which reads the members, so they had to be stored first.
    if (const platform::Status when = CScheduleEditDialog::CheckRunDay(ItemValues(), nullptr); !when) {
        gui::AskMessageBox(QMessageBox::Warning, AppTitle(), QString::fromStdString(common::SpanishErrorText(when.GetError())),
                           QMessageBox::Ok, this);
        (kind == kYearly ? static_cast<QWidget*>(m_day) : static_cast<QWidget*>(m_date))->setFocus();
        return false;
    }
    return true;
}

int CBkWizScheduleTimePage::OnWizardNext() { return TakeValues(true) ? NextPage() : kStay; }

int CBkWizScheduleTimePage::OnWizardBack() {
    TakeValues(false);
    return kDefault;
}

CScheduleEditDialog::Values CBkWizScheduleTimePage::ItemValues() const {
    CScheduleEditDialog::Values values;
    values.kind = m_nKind;
    std::copy(std::begin(m_bWeekdays), std::end(m_bWeekdays), std::begin(values.weekdays));
    values.dayIndex = m_nDay;
    values.monthIndex = m_nMonth;
    values.time = m_tmTime;
    values.date = m_tmDate;
    // The page's backup type maps to 1 for full and 0 for the project's own type.
    values.backupType = m_backupType == projects::ScheduleBackup::Full ? 1 : 0;
    values.enabled = true;
    return values;
}

// Moves the time, the proposal and the control together; ProposeAgainIfCome() compares the last
// two to tell whether the user changed the time. The one-time date is untouched.
void CBkWizScheduleTimePage::Propose(platform::Time now) {
    m_tmTime = m_proposal = editor::ProposedScheduleTime(now);
    m_proposedAt = now;
    m_time->setTime(editor::ToQTime(m_tmTime));
}

// Returns the new time when it replaced the proposal, else nullopt: a time the user set is kept
// even if it has come.
std::optional<platform::Time> CBkWizScheduleTimePage::ProposeAgainIfCome(platform::Time now) {
    // The control holds what the person left, whether or not Next took it.
    if (editor::FromQTime(m_time->time(), m_tmTime) != m_proposal || !editor::ProposalHasCome(m_proposal, m_proposedAt, now))
        return std::nullopt;
    Propose(now);
    return m_tmTime;
}

void CBkWizScheduleTimePage::FillScheduleItem(CBkScheduleItem& item) const {
    // The time's own date stands for "today": a weekly or monthly item takes its month and year.
    editor::TakeScheduleValues(ItemValues(), m_tmTime, item);
}
