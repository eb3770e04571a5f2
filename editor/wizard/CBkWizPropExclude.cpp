/*
 * Sets up the shared type-list page for exclusion, by passing false to its base, and refills the
 * list for the pass's current type at each showing.
 */
#include "editor/wizard/CBkWizPropExclude.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropExclude::CBkWizPropExclude(CBkWizPass& pass, QWidget* parent)
    : CBkWizTypeListPage(pass, false, kDialogId, QStringLiteral("Seleccionar Archivos que se excluirán"),
                         QStringLiteral("Seleccionar Archivos a Excluir"), parent) {}

void CBkWizPropExclude::OnSetActive() {
    FillForTypeId(Pass().m_nTypeId);
    // An empty list has no first row to select.
    if (List()->topLevelItemCount() > 0)
        List()->setCurrentItem(List()->topLevelItem(0));
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
}
