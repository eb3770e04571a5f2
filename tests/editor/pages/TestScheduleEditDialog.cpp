// The schedule dialog driven offscreen: the controls each kind shows, what OK takes and refuses,
// the conditions it never shows passing through; and the list text of every kind of item.

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>

#include "common/SizeDateText.h"
#include "editor/pages/CScheduleEditDialog.h"
#include "editor/pages/ScheduleText.h"
#include "projects/project/CBkScheduleItem.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"

using windowtest::FindById;
using windowtest::Shown;

namespace {

// Starting values for the dialog tests; a test that needs another kind changes that field alone.
// The fields that don't belong to a yearly item are filled too, so a test can tell a value that
// was kept from one that was reset.
CScheduleEditDialog::Values Yearly() {
    CScheduleEditDialog::Values values;
    values.kind = CScheduleEditDialog::kYearly;
    // Weekdays count from Monday: 0 is Monday, 2 Wednesday, 6 Sunday.
    values.weekdays[0] = values.weekdays[2] = true;
    // Both are positions in the combo boxes, not calendar numbers. Day entry 14 reads "14", as
    // another entry stands before day 1, while months count from zero, so 1 is "Febrero".
    values.dayIndex = 14;
    values.monthIndex = 1;
    values.time = platform::Time::FromLocal(2026, 3, 5, 22, 15);
    // The year differs from the one in the time above, so a date wrongly rebuilt from the time
    // would show.
    values.date = platform::Time::FromLocal(2031, 12, 24, 22, 15);
    values.backupType = 1;
    values.projectBackupType = 1;
    values.enabled = true;
    // From here to the command, nothing is left at zero or empty; otherwise a dialog that dropped
    // these fields would still pass.
    values.waitKind = 1;
    values.waitProject = "Correo";
    values.runKind = 1;
    values.command = "/usr/bin/true";
    return values;
}

// Expected clock text in the user's locale, made at run time so that the rows hold on a machine
// with either a 12-hour or a 24-hour clock. The date given is only a filler.
std::string Clock(int hour, int minute) {
    const platform::Time time = platform::Time::FromLocal(2026, 1, 1, hour, minute);
    std::string text;
    common::FormatTime(common::kUserDefaultLocale, common::kTimeNoSeconds, &time, nullptr, text);
    return text;
}

// The meaning of the day follows the kind: for a weekly item it is a set of weekday bits, for the
// others a day number, where monthly and yearly items read 0 as the last day.
CBkScheduleItem Item(projects::ScheduleKind kind, int day, int month = 1, int year = 2026) {
    CBkScheduleItem item;
    // The hour must match Clock(9, 5) in the expected texts. The date 1 January 2001 is unlike any
    // row's, so a text that took its date from here would fail.
    item.Time = platform::Time::FromLocal(2001, 1, 1, 9, 5);
    item.Kind = kind;
    item.Day = day;
    item.Month = month;
    item.Year = year;
    return item;
}

}  // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestScheduleEditDialog : public QObject {
    Q_OBJECT

private slots:
    // Which controls each kind shows, and the caption over them.
    void kindControls_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("day");
        QTest::addColumn<bool>("month");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("weekdays");
        QTest::newRow("weekly") << 0 << "Semanal" << false << false << false << true;
        QTest::newRow("monthly") << 1 << "Mensual" << true << false << false << false;
        QTest::newRow("yearly") << 2 << "Anual" << true << true << false << false;
        QTest::newRow("chosen day") << 3 << "Elegir Día" << false << false << true << false;
        // An index that matches no kind leaves the caption empty and hides every group, but the
        // time must still show.
        QTest::newRow("no kind") << -1 << "" << false << false << false << false;
    }
    void kindControls() {
        QFETCH(int, kind);
        QFETCH(QString, label);
        CScheduleEditDialog::Values values = Yearly();
        values.kind = kind;
        CScheduleEditDialog dialog("Editar Horario", values, nullptr);
        // A child widget counts as visible only once its window is shown, so the checks below need
        // this first.
        dialog.show();
        QCOMPARE(FindById<QLabel>(&dialog, CScheduleEditDialog::kKindLabel)->text(), label);
        QTEST(Shown(FindById<QComboBox>(&dialog, CScheduleEditDialog::kDay)), "day");
        QTEST(Shown(FindById<QComboBox>(&dialog, CScheduleEditDialog::kMonth)), "month");
        QTEST(Shown(FindById<QLabel>(&dialog, CScheduleEditDialog::kMonthLabel)), "month");
        QTEST(Shown(FindById<QDateEdit>(&dialog, CScheduleEditDialog::kDate)), "date");
        // Sunday's box stands for the whole row of weekdays.
        QTEST(Shown(FindById<QCheckBox>(&dialog, CScheduleEditDialog::kSunday)), "weekdays");
        QVERIFY(Shown(FindById<QTimeEdit>(&dialog, CScheduleEditDialog::kTime)));
        // Hidden although the values carry conditions, whichever kind is chosen.
        QVERIFY(!FindById<QWidget>(&dialog, CScheduleEditDialog::kConditions)->isVisible());
    }

    // A yearly item opened shows its day and month; switching to weekly shows the weekdays it was
    // opened with, and OK takes them.
    void switchingKindKeepsTheOpenedValues() {
        testsupport::BoxAnswers boxes;
        CScheduleEditDialog dialog("Editar Horario", Yearly(), nullptr);
        dialog.show();
        QCOMPARE(FindById<QComboBox>(&dialog, CScheduleEditDialog::kDay)->currentText(), QString("14"));
        QCOMPARE(FindById<QComboBox>(&dialog, CScheduleEditDialog::kMonth)->currentText(), QString("Febrero"));
        QCOMPARE(FindById<QComboBox>(&dialog, CScheduleEditDialog::kBackupType)->itemText(0), QString("Diferencial "));
        // The change signal is handled before this call returns, so the controls can be checked at
        // once.
        FindById<QComboBox>(&dialog, CScheduleEditDialog::kKind)->setCurrentIndex(0);
        QVERIFY(Shown(FindById<QCheckBox>(&dialog, CScheduleEditDialog::kMonday)));
        QVERIFY(!FindById<QComboBox>(&dialog, CScheduleEditDialog::kMonth)->isVisible());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const CScheduleEditDialog::Values& taken = dialog.GetValues();
        QCOMPARE(taken.kind, 0);
        // Tuesday is checked as unticked, so ticking every day by default would not pass.
        QVERIFY(taken.weekdays[0] && !taken.weekdays[1] && taken.weekdays[2]);
        QVERIFY(boxes.SeenBoxes().empty());
    }

    // What OK takes from the controls, and the conditions it never shows kept as given.
    void okTakesTheControlsAndKeepsTheConditions() {
        CScheduleEditDialog dialog("Editar Horario", Yearly(), nullptr);
        dialog.show();
        // The first day entry and the last month, both different from the opened 14 and 1.
        FindById<QComboBox>(&dialog, CScheduleEditDialog::kDay)->setCurrentIndex(0);
        FindById<QComboBox>(&dialog, CScheduleEditDialog::kMonth)->setCurrentIndex(11);
        FindById<QTimeEdit>(&dialog, CScheduleEditDialog::kTime)->setTime(QTime(7, 45));
        FindById<QComboBox>(&dialog, CScheduleEditDialog::kBackupType)->setCurrentIndex(0);
        FindById<QCheckBox>(&dialog, CScheduleEditDialog::kEnabled)->setChecked(false);
        dialog.accept();
        const CScheduleEditDialog::Values& taken = dialog.GetValues();
        QCOMPARE(taken.dayIndex, 0);
        QCOMPARE(taken.monthIndex, 11);
        QCOMPARE(taken.time.Breakdown().hour, 7);
        QCOMPARE(taken.time.Breakdown().minute, 45);
        // The date control is hidden for a yearly item, so the opened year must come back.
        QCOMPARE(taken.date.Breakdown().year, 2031);
        QCOMPARE(taken.backupType, 0);
        QVERIFY(!taken.enabled);
        QCOMPARE(taken.waitKind, 1);
        QCOMPARE(taken.waitProject, QString("Correo"));
        QCOMPARE(taken.runKind, 1);
        QCOMPARE(taken.command, QString("/usr/bin/true"));
    }

    // A weekly item with no weekday would never run: refused with a word, the dialog stays open
    // and the values stay as given.
    void weeklyWithoutWeekdayIsRefused() {
        testsupport::BoxAnswers boxes;
        CScheduleEditDialog::Values values = Yearly();
        values.kind = CScheduleEditDialog::kWeekly;
        CScheduleEditDialog dialog("Añadir nuevo horario", values, nullptr);
        dialog.show();
        // These are the only two days Yearly() ticks, so none is left.
        for (int id : {CScheduleEditDialog::kMonday, CScheduleEditDialog::kWednesday})
            FindById<QCheckBox>(&dialog, id)->setChecked(false);
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(boxes.Texts(), QStringList{"Elija al menos un día de la semana!"});
        QCOMPARE(boxes.SeenBoxes().front().icon, QMessageBox::Warning);
        // Monday's box is now unticked, yet the stored value is still true: a refused OK must
        // write nothing.
        QVERIFY(dialog.GetValues().weekdays[0]);
        // The same dialog must accept after a refusal, and now takes Sunday in and Monday out.
        FindById<QCheckBox>(&dialog, CScheduleEditDialog::kSunday)->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.GetValues().weekdays[6] && !dialog.GetValues().weekdays[0]);
    }

    // The kind is changed in the control only; since reject() copies nothing, the values still say
    // yearly (2) and day 14.
    void cancelKeepsTheValues() {
        CScheduleEditDialog dialog("Editar Horario", Yearly(), nullptr);
        dialog.show();
        FindById<QComboBox>(&dialog, CScheduleEditDialog::kKind)->setCurrentIndex(3);
        dialog.reject();
        QCOMPARE(dialog.GetValues().kind, 2);
        QCOMPARE(dialog.GetValues().dayIndex, 14);
    }

    // Texts are compared exactly, down to spaces and letter case, so a change of wording in the
    // formatter needs the same change here.
    void listText_data() {
        using projects::ScheduleKind;
        const std::string at = Clock(9, 5);
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("text");
        // The columns hold plain integers, so the kind is cast here and cast back in listText().
        auto row = [](const char* name, ScheduleKind kind, int day, int month, int year, const std::string& text) {
            QTest::newRow(name) << int(kind) << day << month << year << QString::fromStdString(text);
        };
        // Bits 0, 2 and 6 make 0x45: Monday, Wednesday and Sunday, listed in week order.
        row("weekly Mon Wed Sun", ScheduleKind::Weekly, 0x01 | 0x04 | 0x40, 1, 2026, "A  " + at + ", Cada semana enLun, Mié, Dom");
        row("weekly every day", ScheduleKind::Weekly, 0x7F, 1, 2026,
            "A  " + at + ", Cada semana enLun, Mar, Mié, Ju, Vi, Sab, Dom");
        row("weekly no day", ScheduleKind::Weekly, 0, 1, 2026, "A  " + at + ", Cada semana en");
        row("monthly day 15", ScheduleKind::Monthly, 15, 1, 2026, "a  " + at + ", Cada mes en    15 día");
        row("monthly last day", ScheduleKind::Monthly, 0, 1, 2026, "A  " + at + ", Cada último día del mes");
        // A negative day replaces the whole text, time included.
        row("monthly bad day", ScheduleKind::Monthly, -1, 1, 2026, "Bad month day");
        row("yearly last of February", ScheduleKind::Yearly, 0, 2, 2026, "A  " + at + ", Cada último día deFebrero");
        row("yearly 24 December", ScheduleKind::Yearly, 24, 12, 2026, "A  " + at + ", Cada  Diciembre en 24 día");
        row("yearly May", ScheduleKind::Yearly, 1, 5, 2026, "A  " + at + ", Cada  May en 1 día");
        row("yearly bad day", ScheduleKind::Yearly, -3, 5, 2026, "Bad month day");
        row("yearly month 13", ScheduleKind::Yearly, 3, 13, 2026, "Wrong date");
        // Day 31 and month 4 are each within range; only the pair is impossible, as April has 30
        // days.
        row("on 31 April", ScheduleKind::OnDate, 31, 4, 2026, "Wrong date");
        row("manual start", ScheduleKind::ManualStart, 0, 1, 2026, "Unknown");
    }
    void listText() {
        QFETCH(int, kind);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(QString, text);
        const CBkScheduleItem item = Item(static_cast<projects::ScheduleKind>(kind), day, month, year);
        QCOMPARE(QString::fromStdString(editor::FormatScheduleText(item)), text);
    }

    // Kept out of the table because its date depends on the locale and is formatted at run time.
    void chosenDayShowsTheDateInTheShortForm() {
        const platform::Time day = platform::Time::FromLocal(2031, 12, 24);
        std::string date;
        common::FormatDate(common::kUserDefaultLocale, common::kDateShortDate, &day, nullptr, date);
        // If formatting failed on both sides, two empty dates would compare equal and hide it.
        QVERIFY(!date.empty());
        const CBkScheduleItem item = Item(projects::ScheduleKind::OnDate, 24, 12, 2031);
        QCOMPARE(editor::FormatScheduleText(item), "At " + Clock(9, 5) + ", on " + date);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QB_QTEST_MAIN(TestScheduleEditDialog)
#include "TestScheduleEditDialog.moc"
