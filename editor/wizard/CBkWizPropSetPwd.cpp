/*
 * Edits the project's password and strong-encryption flag. OnSetActive() fills the controls from
 * the project. OnWizardNext() clears both values when protection is off; otherwise it runs its
 * checks in order and writes once they have passed, with Refuse() reporting a failure while the
 * page stays. The schedule choice held by reference matters to Back alone.
 */
#include "editor/wizard/CBkWizPropSetPwd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "editor/window/ArchivePasswordWarning.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/EncryptionNote.h"
#include "gui/widgets/MessageBox.h"
#include "projects/project/CBkProject.h"
#include "projects/stored/TypedValues.h"

using gui::WithId;

CBkWizPropSetPwd::CBkWizPropSetPwd(const CBkWizPropScheduleSel::Choice& schedule, QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seguridad"), parent), m_schedule(schedule) {
    m_protect = WithId(new QCheckBox(QStringLiteral("Habilitar Proteccion con Password")), kProtect);
    m_password = WithId(new QLineEdit, kPassword);
    m_confirm = WithId(new QLineEdit, kConfirm);
    for (QLineEdit* edit : {m_password, m_confirm})
        edit->setEchoMode(QLineEdit::Password);
    m_strong = WithId(new QCheckBox(QStringLiteral("Encriptación Fuerte (AES 256)")), kStrong);

    auto* group = new QGroupBox(QStringLiteral(" Password  "));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Password")), 0, 0);
    grid->addWidget(m_password, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Confirmación")), 1, 0);
    grid->addWidget(m_confirm, 1, 1);
    grid->addWidget(m_strong, 2, 0, 1, 2);
    grid->addWidget(gui::NewEncryptionNote(group), 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_protect);
    layout->addWidget(group);
    layout->addStretch(1);

    // setChecked() does not emit clicked, so code that ticks the box must call FollowProtect()
    // itself, as here and in OnSetActive().
    connect(m_protect, &QCheckBox::clicked, this, [this] { FollowProtect(); });
    FollowProtect();
}

// Disabling leaves the typed text in place, so unticking and ticking again brings it back
// unchanged.
void CBkWizPropSetPwd::FollowProtect() {
    const bool on = m_protect->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_confirm),
                             static_cast<QWidget*>(m_strong)})
        control->setEnabled(on);
}

// Reloads from the project on each activation, so edits left behind by Back are dropped. An empty
// stored password means unprotected: the tick is derived from it rather than from a flag of its
// own.
void CBkWizPropSetPwd::OnSetActive() {
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
    const CBkProject& project = Project();
    const QString password = QString::fromStdString(project.GetPassword());
    m_protect->setChecked(!password.isEmpty());
    m_strong->setChecked(project.bStrongEncryption);
    m_password->setText(password);
    m_confirm->setText(password);
    FollowProtect();
}

// Puts the focus on the first edit, not the confirmation, whichever check failed.
void CBkWizPropSetPwd::Refuse(const QString& text) {
    gui::AskMessageBox(QMessageBox::Warning, AppTitle(), text, QMessageBox::Ok, this);
    m_password->setFocus();
}

int CBkWizPropSetPwd::OnWizardNext() {
    CBkProject& project = Project();
    // Protection off clears both values whatever the edits hold, and skips the checks below.
    if (!m_protect->isChecked()) {
        project.SetPassword(std::string());
        project.bStrongEncryption = false;
        return kDefault;
    }
    if (m_password->text() != m_confirm->text()) {
        Refuse(QStringLiteral("Please enter the same text on \"Password\" and \"Confirmation\"!"));
        return kStay;
    }
    // Two empty edits agree, so the comparison above lets them through and this test is needed.
    if (m_password->text().isEmpty()) {
        Refuse(QStringLiteral("Please enter password!"));
        return kStay;
    }
    if (const platform::Status checked = projects::CheckTypedPassword(m_password->text().toStdString()); !checked) {
        Refuse(QString::fromStdString(common::SpanishErrorText(checked.GetError())));
        return kStay;
    }
    // Nothing has been written to the project yet, so staying here leaves it as it was.
    if (!editor::KeepArchivePassword(this, AppTitle(), m_password->text().toStdString(), m_strong->isChecked())) {
        m_password->setFocus();
        return kStay;
    }
    // Without the program's scramble key the password could not be kept; going on would make a
    // project the user believes protected.
    if (!project.SetPassword(m_password->text().toStdString())) {
        Refuse(QStringLiteral("No se puede guardar el password: la clave de cifrado del programa no está cargada."));
        return kStay;
    }
    // Set after the password is accepted, so a failed store does not change the flag.
    project.bStrongEncryption = m_strong->isChecked();
    return kDefault;
}

// Mirrors the routes forward: schedule off goes to the choice page, full only to the full backup's
// time, otherwise to the incremental time.
int CBkWizPropSetPwd::OnWizardBack() {
    // Back skips the time pages the schedule choice left out.
    if (!m_schedule.ScheduleEnabled())
        return CBkProjectWizard::kPageScheduleSel;
    if (m_schedule.FullOnly())
        return CBkProjectWizard::kPageSchedule;
    return CBkProjectWizard::kPageScheduleInc;
}
