/*
 * Hosts the editor's target page and moves the target between it and the project. OnSetActive()
 * copies from project to page; TakeTarget() copies back for both Next and Back, with a stricter
 * test for Next.
 */
#include "editor/wizard/CBkWizPropTarget.h"

#include <QVBoxLayout>

#include "editor/pages/CPropBkTarget.h"
#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/project/CBkProject.h"

using projects::TargetType;

CBkWizPropTarget::CBkWizPropTarget(CZkBkConfig& config, QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Unidad de Destino (carpeta)"), parent), m_config(config) {
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
}

void CBkWizPropTarget::OnSetActive() {
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
    // Built on first activation and then kept; later activations refresh its values.
    if (!m_target) {
        m_target = gui::WithId(new CPropBkTarget(&m_config, Body()), kTargetDialogId);
        Body()->layout()->addWidget(m_target);
    }
    const CBkProject& project = Project();
    m_target->Target = project.Target;
    m_target->bDrvDefaultProp = project.bDrvDefaultProp;
    CPropBkShape::Show(m_target);
}

bool CBkWizPropTarget::TakeTarget(bool wantUsable) {
    // Never shown means nothing was edited, so leaving is allowed with nothing to take.
    if (!m_target)
        return true;
    // SaveData() must come first, as the code after it reads Target. Both refusals return before
    // the first write to the project, which so stays unchanged.
    if (!m_target->SaveData(true))
        return false;
    if (wantUsable && !AskForMissingTarget())
        return false;
    CBkProject& project = Project();
    project.Target = m_target->Target;
    // The chosen drive goes into the project enabled even if the page's copy carried a disabled
    // mark.
    project.Target.drive.Disabled = 0;
    project.bDrvDefaultProp = m_target->bDrvDefaultProp;
    return true;
}

bool CBkWizPropTarget::AskForMissingTarget() {
    const QString text = CPropBkTarget::MissingTargetText(m_target->Target);
    if (text.isEmpty())
        return true;
    gui::AskMessageBox(QMessageBox::Warning, AppTitle(), text, QMessageBox::Ok, this);
    return false;
}

int CBkWizPropTarget::OnWizardNext() { return TakeTarget(true) ? kDefault : kStay; }

int CBkWizPropTarget::OnWizardBack() { return TakeTarget(false) ? kDefault : kStay; }
