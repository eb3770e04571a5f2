#include "editor/wizard/CBkWizPropActions.h"

#include <QVBoxLayout>

#include "editor/pages/CPropBkActions.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"
#include "projects/project/CBkProject.h"

CBkWizPropActions::CBkWizPropActions(QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Acciones"), parent) {
    m_actions = gui::WithId(new CPropBkActions(Body()), kActionsDialogId);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_actions);
}

void CBkWizPropActions::OnSetActive() {
    Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
    m_actions->Actions = Sheet()->m_pProject->Actions;
    m_actions->MailAccount = &Sheet()->m_Config.NotifyAccount;
    CPropBkShape::Show(m_actions);
}

bool CBkWizPropActions::TakeActions() {
    if (!m_actions->SaveData(true))
        return false;
    Sheet()->m_pProject->Actions = m_actions->Actions;
    return true;
}

int CBkWizPropActions::OnWizardNext() { return TakeActions() ? kDefault : kStay; }

int CBkWizPropActions::OnWizardBack() { return TakeActions() ? kDefault : kStay; }
