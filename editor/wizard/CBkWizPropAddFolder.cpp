/*
 * Asks whether the wizard should run another folder pass, and turns the answer into the next page.
 * Yes jumps to the template page, where a pass starts; No follows the sheet's ordinary order.
 * Nothing is written to the project here.
 */
#include "editor/wizard/CBkWizPropAddFolder.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/wizard/CBkProjectWizard.h"
#include "gui/widgets/ControlId.h"

CBkWizPropAddFolder::CBkWizPropAddFolder(QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Agregar otras Carpetas"), parent) {
    QWidget* body = Body();
    auto* text = new QLabel(QStringLiteral("Puede agregar mas carpetas al Proyecto de Copia de Seguridad (Backup)."), body);
    auto* hint = new QLabel(QStringLiteral("Seleccione \"NO\" si no desea agregar otras carpetas adicionales"), body);
    for (QLabel* label : {text, hint})
        label->setWordWrap(true);
    auto* group = new QGroupBox(QStringLiteral(" Agregar Nueva Carpeta al Proyecto"), body);
    // Both buttons have the group box as parent, which makes them exclusive: checking one clears
    // the other.
    m_more = gui::WithId(new QRadioButton(QStringLiteral("Si. Agregar otras carpetas."), group), kMore);
    m_noMore = gui::WithId(new QRadioButton(QStringLiteral("No. Continuar editando Unidades (Carpeta)"), group), kNoMore);
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(m_more);
    radios->addWidget(m_noMore);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    layout->addWidget(hint);
    layout->addSpacing(12);
    layout->addWidget(group);
    layout->addStretch();
}

void CBkWizPropAddFolder::OnSetActive() {
    // Reset at each showing, so a Yes from the previous pass does not linger and pressing Next
    // straight away ends the loop.
    m_noMore->setChecked(true);
    SetWizardButtons(CBkProjectWizard::PSWIZB_NEXT);
}

int CBkWizPropAddFolder::OnWizardNext() {
    return m_more->isChecked() ? CBkProjectWizard::kPageFldType : kDefault;
}
