/*
 * Lets the user turn the schedule on or off and choose between two backups and full ones alone.
 * The widgets are the working state; TakeChoice() copies them into m_choice on both Next and Back,
 * and pages holding a reference to that Choice see the result. Next then routes by the copy just
 * taken.
 */
#include "editor/wizard/CBkWizPropScheduleSel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/FormatText.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizScheduleTimePage.h"
#include "gui/widgets/ControlId.h"

using gui::WithId;

CBkWizPropScheduleSel::CBkWizPropScheduleSel(QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Tarea Programada"), parent) {
    m_enable = WithId(new QCheckBox(QStringLiteral("Habilitar Tarea Programada")), kScheduleEnable);
    m_both = WithId(new QRadioButton(QStringLiteral("Backup incremental y Completo")), kBothBackups);
    m_fullOnly = WithId(new QRadioButton(QStringLiteral("Solo Backup Completo")), kFullOnly);
    // The widgets start from Choice's defaults: schedule on, both backups.
    m_enable->setChecked(m_choice.ScheduleEnabled());
    (m_choice.FullOnly() ? m_fullOnly : m_both)->setChecked(true);

    auto* group = new QGroupBox(QStringLiteral(" Ejecutar en la Tarea Programada"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_both);
    groupLayout->addWidget(m_fullOnly);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_enable);
    layout->addWidget(group);
    layout->addStretch(1);

    // clicked comes from user action and not from setChecked(), so the first state needs the
    // direct call below.
    connect(m_enable, &QCheckBox::clicked, this, [this] { FollowScheduleEnable(); });
    FollowScheduleEnable();
}

void CBkWizPropScheduleSel::FollowScheduleEnable() {
    m_both->setEnabled(m_enable->isChecked());
    m_fullOnly->setEnabled(m_enable->isChecked());
}

void CBkWizPropScheduleSel::OnSetActive() {
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
    // The constructor's text stands in until here, where the project's backup type is read.
    m_both->setText(QString::fromStdString(
        common::FormatText("%s y Backup Complet", editor::ScheduleBackupName(Project()))));
}

void CBkWizPropScheduleSel::TakeChoice() {
    // The kind is stored even with the schedule off, so readers must test ScheduleEnabled() as
    // well.
    m_choice.m_bScheduleEnable = m_enable->isChecked();
    m_choice.m_nScheduleKind = m_fullOnly->isChecked() ? kKindFullOnly : kKindBoth;
}

int CBkWizPropScheduleSel::OnWizardNext() {
    TakeChoice();
    return m_choice.ScheduleEnabled() ? kDefault : CBkProjectWizard::kPageSetPwd;
}

int CBkWizPropScheduleSel::OnWizardBack() {
    TakeChoice();
    return kDefault;
}
