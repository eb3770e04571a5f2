/*
 * Offers the two kinds of backup as radio buttons and keeps the project's PrjType in step with
 * them. The buttons are set from the project when the page is shown and read back when it is left,
 * in either direction, so the choice survives moving around the wizard.
 */
#include "editor/wizard/CBkWizPropBackupType.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"
#include "projects/project/CBkProject.h"

using gui::WithId;
using projects::BackupType;

CBkWizPropBackupType::CBkWizPropBackupType(QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seleccionar el Tipo de Backup"), parent) {
    SetTitle(QStringLiteral("Tipo de Backup"));
    m_incremental = WithId(new QRadioButton(QStringLiteral("Backup Incremental")), kIncremental);
    m_differential = WithId(new QRadioButton(QStringLiteral("Backup Diferencial")), kDifferential);
    m_incremental->setChecked(true);
    auto* group = new QGroupBox(QStringLiteral(" Seleccionar Tipo de Backup "));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_incremental);
    groupLayout->addWidget(m_differential);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch(1);
}

void CBkWizPropBackupType::OnSetActive() {
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
    // Any type other than Differential shows as incremental, and leaving the page then stores
    // Incremental.
    const bool differential = Project().PrjType == BackupType::Differential;
    (differential ? m_differential : m_incremental)->setChecked(true);
}

void CBkWizPropBackupType::TakeType() {
    // Testing one button is enough: the two are exclusive and one is checked from the constructor
    // on.
    Project().PrjType = m_differential->isChecked() ? BackupType::Differential : BackupType::Incremental;
}

int CBkWizPropBackupType::OnWizardNext() {
    TakeType();
    return kDefault;
}

// Back stores the choice as well, because the next OnSetActive reloads the buttons from the
// project.
int CBkWizPropBackupType::OnWizardBack() {
    TakeType();
    return kDefault;
}
