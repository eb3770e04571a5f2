#include "editor/wizard/CBkWizPropBackupType.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropBackupType::CBkWizPropBackupType(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Seleccionar el Tipo de Backup"), parent) {
    SetTitle(QStringLiteral("Tipo de Backup"));
}

void CBkWizPropBackupType::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }
