#include "editor/wizard/CBkWizPropExclude.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropExclude::CBkWizPropExclude(QWidget* parent)
    : CBkWizTypeListPage(false, kDialogId, QStringLiteral("Seleccionar Archivos que se excluirán"),
                         QStringLiteral("Seleccionar Archivos a Excluir"), parent) {}

void CBkWizPropExclude::OnSetActive() {
    CBkProjectWizard* sheet = Sheet();
    FillForTypeId(sheet->m_nTypeId);
    if (List()->topLevelItemCount() > 0)
        List()->setCurrentItem(List()->topLevelItem(0));
    sheet->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
}
