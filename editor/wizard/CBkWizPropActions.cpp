/*
 * Wraps the editor's actions page as a wizard step. Each showing copies the project's actions into
 * the embedded page, and leaving in either direction copies them back once SaveData accepts them.
 */
#include "editor/wizard/CBkWizPropActions.h"

#include <QVBoxLayout>

#include "editor/pages/CPropBkActions.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"
#include "projects/project/CBkProject.h"

CBkWizPropActions::CBkWizPropActions(const CZkBkNotifyAccount& mailAccount, QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Acciones"), parent), m_mailAccount(mailAccount) {
    m_actions = gui::WithId(new CPropBkActions(Body()), kActionsDialogId);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_actions);
}

void CBkWizPropActions::OnSetActive() {
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
    // The data and the account are set before Show, so that the embedded page has them when it is
    // shown.
    m_actions->Actions = Project().Actions;
    m_actions->MailAccount = &m_mailAccount;
    CPropBkShape::Show(m_actions);
}

bool CBkWizPropActions::TakeActions() {
    // On a refusal the project keeps its earlier actions, and both callers turn the false into
    // kStay.
    if (!m_actions->SaveData(true))
        return false;
    Project().Actions = m_actions->Actions;
    return true;
}

int CBkWizPropActions::OnWizardNext() { return TakeActions() ? kDefault : kStay; }

int CBkWizPropActions::OnWizardBack() { return TakeActions() ? kDefault : kStay; }
