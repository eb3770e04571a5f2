#include "editor/wizard/CBkWizPropMain.h"

#include <QLabel>
#include <QVBoxLayout>

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropMain::CBkWizPropMain(QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Crear Proyecto de Backup"), parent) {
    SetTitle(QStringLiteral("Asistente para Creación de Proyecto"));
    auto* text = new QLabel(QStringLiteral("El Asistente del Proyecto Corvane lo guiará paso a paso para crear un Nuevo "
                                           "Proyecto de Copia de Seguridad (Backup)."));
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    layout->addStretch();
}

void CBkWizPropMain::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_NEXT); }

int CBkWizPropMain::OnWizardNext() {
    Sheet()->m_CustomFolder.IncludeList.RemoveAll();
    Sheet()->m_CustomFolder.ExcludeList.RemoveAll();
    return kDefault;
}
