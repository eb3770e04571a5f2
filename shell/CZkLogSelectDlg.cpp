/*
 * Builds a dialog that edits a log selection: a time mode with its dates or counts, a project name
 * and three message types. The constructor keeps a copy of the selection it is given and fills the
 * controls from it, and from then on the radio buttons decide which date and count inputs are
 * enabled. Selection() starts from that copy and overwrites it with the state of the controls, so
 * what they cannot show comes back unchanged. The OK button ends in accept(), which closes the
 * dialog only when a type is ticked.
 */
#include "shell/CZkLogSelectDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/widgets/ControlId.h"
#include "gui/widgets/DateEditFormat.h"
#include "gui/widgets/MessageBox.h"
#include "shell/LogMsgModel.h"
#include "shell/ProgramIcon.h"

namespace {

// Drops the time of day, which a date picker has no place for; WithDate puts it back from m_base
// when the selection is read.
QDate DateOf(platform::Time time) {
    const platform::LocalFields fields = time.Breakdown();
    return QDate(fields.year, fields.month, fields.day);
}

// The picked day, at the time of day the choice had before (the viewer takes whole days anyway).
platform::Time WithDate(platform::Time before, QDate date) {
    const platform::LocalFields fields = before.Breakdown();
    return platform::Time::FromLocal(date.year(), date.month(), date.day(), fields.hour, fields.minute, fields.second);
}

QSpinBox* CountBox(int value, int id, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    // The range has to come before the value, because a new spin box stops at 99 and would cut a
    // larger count. The clamp brings a stored count into the range: 0 becomes 1, 5000 becomes
    // 1000.
    box->setRange(1, 1000);
    box->setValue(std::clamp(value, 1, 1000));
    gui::SetControlId(box, id);
    return box;
}

}  // namespace

CZkLogSelectDlg::CZkLogSelectDlg(const CZkLogSelection& selection, const std::vector<std::string>& projectNames,
                                 QWidget* owner)
    : QDialog(owner), m_base(selection) {
    setWindowTitle(QStringLiteral("LogView: Seleccionar Mensajes"));
    setWindowIcon(shell::ProgramIcon());

    const char* const captions[] = {"Todos los Mensajes", "Entre", "Último", "Último"};
    const int ids[] = {1170, 1171, 1174, 1176};
    // The index doubles as the LogTimeMode value, here and in Selection(), so captions, ids and
    // grid rows must stay in the order of that enum. The buttons share one parent, which makes
    // them exclusive.
    for (int i = 0; i < 4; ++i) {
        m_modes[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        gui::SetControlId(m_modes[i], ids[i]);
        // A change of mode fires this twice, for the button going off and for the one coming on;
        // only the latter sets the inputs.
        connect(m_modes[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                EnableControls(static_cast<LogTimeMode>(i));
        });
    }
    m_from = new QDateEdit(DateOf(selection.m_timeFrom), this);
    m_to = new QDateEdit(DateOf(selection.m_timeTo), this);
    for (QDateEdit* date : {m_from, m_to}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(gui::LocaleDateEditFormat());  // in the order the viewer's rows use
    }
    gui::SetControlId(m_from, 1183);
    gui::SetControlId(m_to, 1184);
    m_months = CountBox(selection.m_nLastMonths, 1175, this);
    m_days = CountBox(selection.m_nLastDays, 1178, this);

    auto* time = new QGridLayout;
    time->addWidget(m_modes[0], 0, 0, 1, 4);
    time->addWidget(m_modes[1], 1, 0);
    time->addWidget(m_from, 1, 1);
    time->addWidget(new QLabel(QStringLiteral("y"), this), 1, 2, Qt::AlignCenter);
    time->addWidget(m_to, 1, 3);
    time->addWidget(m_modes[2], 2, 0);
    time->addWidget(m_months, 2, 1);
    time->addWidget(new QLabel(QStringLiteral("mes"), this), 2, 2, 1, 2);
    time->addWidget(m_modes[3], 3, 0);
    time->addWidget(m_days, 3, 1);
    time->addWidget(new QLabel(QStringLiteral("dias"), this), 3, 2, 1, 2);
    time->setColumnStretch(3, 1);

    m_project = new QComboBox(this);
    // Must be editable before setCurrentText below: a fixed list would ignore a name it does not
    // hold, while this one still shows a project missing from projectNames. The blank first item
    // lets the user go back to no name.
    m_project->setEditable(true);
    m_project->addItem(QString());
    for (const std::string& name : projectNames)
        m_project->addItem(QString::fromStdString(name));
    m_project->setCurrentText(QString::fromStdString(selection.m_strProject));
    gui::SetControlId(m_project, 1030);
    auto* projectRow = new QHBoxLayout;
    projectRow->addWidget(new QLabel(QStringLiteral("Nombre del Proyecto"), this));
    projectRow->addWidget(m_project, 1);

    const auto typeCheck = [this](const char* caption, LogMsgType type, bool on, int id) {
        auto* check = new QCheckBox(QString::fromUtf8(caption), this);
        check->setIcon(LogMsgModel::TypeIcon(type));
        check->setChecked(on);
        gui::SetControlId(check, id);
        return check;
    };
    m_general = typeCheck("Mensajes Generales", LogMsgType::General, selection.m_bGeneral, 1180);
    m_error = typeCheck("Mensajes de Error", LogMsgType::Error, selection.m_bError, 1181);
    m_warning = typeCheck("Mensajes de Advert.", LogMsgType::Warning, selection.m_bWarning, 1182);
    auto* types = new QVBoxLayout;
    types->addWidget(m_general);
    types->addWidget(m_error);
    types->addWidget(m_warning);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    gui::SetControlId(ok, 1);
    gui::SetControlId(buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CZkLogSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CZkLogSelectDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(time);
    layout->addSpacing(6);
    layout->addLayout(projectRow);
    layout->addSpacing(6);
    layout->addLayout(types);
    layout->addWidget(buttons);

    // Checked last because the toggled handler runs at once and reaches the date and count inputs,
    // whose pointers are not set until they are created above. The mode indexes m_modes directly,
    // so it must lie between 0 and 3.
    m_modes[static_cast<int>(selection.m_nMode)]->setChecked(true);
    EnableControls(selection.m_nMode);
}

void CZkLogSelectDlg::EnableControls(LogTimeMode mode) {
    m_from->setEnabled(mode == LogTimeMode::Between);
    m_to->setEnabled(mode == LogTimeMode::Between);
    m_months->setEnabled(mode == LogTimeMode::LastMonths);
    m_days->setEnabled(mode == LogTimeMode::LastDays);
}

CZkLogSelection CZkLogSelectDlg::Selection() const {
    // The dates and counts of modes that are not chosen are returned as well, so they are still
    // there when the dialog is next opened with this selection.
    CZkLogSelection selection = m_base;
    for (int i = 0; i < 4; ++i)
        if (m_modes[i]->isChecked())
            selection.m_nMode = static_cast<LogTimeMode>(i);
    selection.m_timeFrom = WithDate(m_base.m_timeFrom, m_from->date());
    selection.m_timeTo = WithDate(m_base.m_timeTo, m_to->date());
    selection.m_nLastMonths = m_months->value();
    selection.m_nLastDays = m_days->value();
    selection.m_strProject = m_project->currentText().toStdString();
    selection.m_bGeneral = m_general->isChecked();
    selection.m_bError = m_error->isChecked();
    selection.m_bWarning = m_warning->isChecked();
    return selection;
}

void CZkLogSelectDlg::accept() {
    if (!m_general->isChecked() && !m_error->isChecked() && !m_warning->isChecked()) {
        // Shown without a loop of its own: the dialog stays open under it, the focus on the errors.
        QMessageBox* box = gui::MakeMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                                               QStringLiteral("Select at least one of message types!"),
                                               QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The focus is set again once the box has closed. With m_error as the context object, the
        // connection goes away with the check box, so the handler cannot run on a deleted one.
        connect(box, &QMessageBox::finished, m_error, [check = m_error] { check->setFocus(); });
        box->open();
        m_error->setFocus();
        return;
    }
    QDialog::accept();
}
