/*
 * Shows and edits what follows a project's run: six notification ticks, one mail address and the
 * shut-down. The ticks, their control ids and kFlags are parallel arrays, so one index names the
 * same notification in each; even indexes are messages, odd ones e-mails. SaveData(false) fills
 * the controls from Actions and remembers it in m_loaded; SaveData(true) makes its checks first
 * and then writes Actions. The load must come first, because the save uses m_loaded to see which
 * mails are newly asked for.
 */
#include "editor/pages/CPropBkActions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/StoredText.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/ProjectRules.h"
#include "projects/stored/TypedValues.h"

using gui::WithId;

namespace {

// The six notification flags in the order of the checks: message and e-mail for errors,
// warnings and a completed backup.
bool CBkProjectActions::* const kFlags[6] = {
    &CBkProjectActions::bOnErrorMsg,    &CBkProjectActions::bOnErrorEMail,   &CBkProjectActions::bOnWarningMsg,
    &CBkProjectActions::bOnWarningEMail, &CBkProjectActions::bOnCompleteMsg, &CBkProjectActions::bOnCompleteEMail,
};

}  // namespace

CPropBkActions::CPropBkActions(QWidget* parent) : CPropBkShape(parent) {
    const int ids[6] = {kErrorMessage, kErrorMail, kWarningMessage, kWarningMail, kCompleteMessage, kCompleteMail};
    const char* const rows[3] = {"Errores", "Advertencias", "Backup completo"};
    auto* notify = new QGroupBox(QStringLiteral(" Notificaciones "));
    auto* grid = new QGridLayout(notify);
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[row])), row, 0);
        // Row 1, the warnings, fills m_checks[2] and m_checks[3], which must match kFlags[2] and
        // kFlags[3]; a change of order here has to be made there and in ids too.
        m_checks[2 * row] = WithId(new QCheckBox(QStringLiteral("Mostrar mensaje")), ids[2 * row]);
        m_checks[2 * row + 1] = WithId(new QCheckBox(QStringLiteral("Enviar email")), ids[2 * row + 1]);
        grid->addWidget(m_checks[2 * row], row, 1);
        grid->addWidget(m_checks[2 * row + 1], row, 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("Notificar por email")), 3, 0);
    m_address = WithId(new QLineEdit, kNotifyAddress);
    grid->addWidget(m_address, 3, 1, 1, 2);
    grid->setColumnStretch(2, 1);

    // The commands before and after a run are stored but not offered here.
    auto* commands = new QGroupBox(QStringLiteral(" Acciones "));
    auto* commandsLayout = new QVBoxLayout(commands);
    auto* runBefore = WithId(new QCheckBox(QStringLiteral("Run antes del Backup")), kRunBefore);
    auto* runAfter = WithId(new QCheckBox(QStringLiteral("Run desp del Backup")), kRunAfter);
    // Created disabled and hidden, and not kept in a member: SaveData does not read them, so the
    // stored commands in Actions pass through unchanged.
    for (QCheckBox* hidden : {runBefore, runAfter}) {
        hidden->setEnabled(false);
        hidden->setVisible(false);
        commandsLayout->addWidget(hidden);
    }
    m_shutDown = WithId(new QCheckBox(QStringLiteral("Apagar Equipo al finalizar el Backup")), kShutDown);
    commandsLayout->addWidget(m_shutDown);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(notify);
    layout->addWidget(commands);
    layout->addStretch(1);
}

bool CPropBkActions::SaveData(bool save) {
    if (!save) {
        m_loaded = Actions;
        for (int i = 0; i < 6; ++i)
            m_checks[i]->setChecked(Actions.*kFlags[i]);
        m_address->setText(gui::ShownText(Actions.sNotifyEMail));
        m_shutDown->setChecked(Actions.bShutDown);
        return true;
    }
    const QString address = m_address->text().trimmed();
    // The result of the check counts only for a non-empty address; an empty one is accepted here
    // and matters only for the mails below.
    if (const platform::Status valid = projects::CheckMailAddress(address.toStdString(), "La dirección de email");
        !address.isEmpty() && !valid) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                           QStringLiteral("Dirección de email no válida!\n") + QString::fromStdString(common::SpanishErrorText(valid.GetError())),
                           QMessageBox::Ok, this);
        m_address->setFocus();
        m_address->selectAll();
        return false;
    }
    // A mail newly asked for needs the account that sends it, or every run would log its failure.
    for (int i = 1; i < 6; i += 2) {
        // A mail that was already on when the record was loaded, or that is off now, is not
        // checked, so an existing project can be saved even while the account is not set up.
        if (!m_checks[i]->isChecked() || m_loaded.*kFlags[i])
            continue;
        // Without an account a default-constructed one is checked in its place. The first mail
        // refused ends the save with Actions untouched.
        if (const platform::Status account = projects::CheckMailCanBeSent(MailAccount ? *MailAccount : CZkBkNotifyAccount(), address.toStdString()); !account) {
            gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                               QString::fromStdString(common::SpanishErrorText(account.GetError())), QMessageBox::Ok, this);
            m_checks[i]->setFocus();
            return false;
        }
    }
    for (int i = 0; i < 6; ++i)
        Actions.*kFlags[i] = m_checks[i]->isChecked();
    Actions.sNotifyEMail = gui::TakenText(address, Actions.sNotifyEMail);
    Actions.bShutDown = m_shutDown->isChecked();
    return true;
}

