#include "editor/wizard/CBkWizPropTarget.h"

#include <QVBoxLayout>

#include "editor/pages/CPropBkTarget.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"
#include "projects/project/CBkProject.h"

CBkWizPropTarget::CBkWizPropTarget(QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Unidad de Destino (carpeta)"), parent) {
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
}

void CBkWizPropTarget::OnSetActive() {
    CBkProjectWizard* sheet = Sheet();
    sheet->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
    if (!m_target) {
        m_target = gui::WithId(new CPropBkTarget(&sheet->m_Config, Body()), kTargetDialogId);
        Body()->layout()->addWidget(m_target);
    }
    const CBkProject& project = *sheet->m_pProject;
    m_target->Target = project.Target;
    m_target->bDrvDefaultProp = project.bDrvDefaultProp;
    CPropBkShape::Show(m_target);
}

bool CBkWizPropTarget::TakeTarget() {
    if (!m_target)
        return true;
    if (!m_target->SaveData(true))
        return false;
    CBkProject& project = *Sheet()->m_pProject;
    project.Target = m_target->Target;
    project.Target.drive.Disabled = 0;
    project.bDrvDefaultProp = m_target->bDrvDefaultProp;
    return true;
}

int CBkWizPropTarget::OnWizardNext() { return TakeTarget() ? kDefault : kStay; }

int CBkWizPropTarget::OnWizardBack() { return TakeTarget() ? kDefault : kStay; }
