/*
 * Adds a method box above the shared type list, choosing between types picked by extension and all
 * files. Activation loads the method and the list from the pass, and only Next writes the method
 * back. UpdateButtons ties the box, the list and the wizard buttons together.
 */
#include "editor/wizard/CBkWizPropInclude.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"

CBkWizPropInclude::CBkWizPropInclude(CBkWizPass& pass, QWidget* parent)
    : CBkWizTypeListPage(pass, true, kDialogId, QStringLiteral("Seleccionar Archivos que se incluirán"),
                         QStringLiteral("Seleccionar tipos de archivos"), parent) {
    m_method = gui::WithId(new QComboBox(Body()), kMethod);
    m_method->addItems({QStringLiteral("Seleccionar por extensión"), QStringLiteral("Todos")});
    auto* label = new QLabel(QStringLiteral("Incluidos"), Body());
    label->setBuddy(m_method);
    TopRow()->addWidget(label);
    TopRow()->addWidget(m_method);
    TopRow()->addStretch();
    connect(m_method, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
}

void CBkWizPropInclude::OnSetActive() {
    m_method->setCurrentIndex(Pass().m_iIncludeMethod == 0 ? 0 : 1);
    FillForTypeId(Pass().m_nTypeId);
    if (List()->topLevelItemCount() > 0) {
        List()->setCurrentItem(List()->topLevelItem(0));
        List()->setFocus();
    }
    // Needed even with the signal connected, because currentIndexChanged is not sent when the
    // index stays the same.
    UpdateButtons();
}

int CBkWizPropInclude::OnWizardNext() {
    Pass().m_iIncludeMethod = m_method->currentIndex();
    return kDefault;
}

void CBkWizPropInclude::UpdateButtons() {
    SetListInForce(m_method->currentIndex() == 0);
    // With all files chosen the list does not matter. By extension, custom mode needs at least one
    // row, while a template needs at least one ticked row.
    const bool next = m_method->currentIndex() == 1 ||
                      (IsCustomMode() ? List()->topLevelItemCount() > 0 : List()->GetCheckedCount() > 0);
    SetWizardButtons(next ? CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT
                                   : CBkProjectWizard::PSWIZB_BACK);
}
