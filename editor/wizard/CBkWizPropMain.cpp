/*
 * Shows the welcome text and, on Next, empties the include and exclude lists of the shared folder
 * pass.
 */
#include "editor/wizard/CBkWizPropMain.h"

#include <QLabel>
#include <QVBoxLayout>

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropMain::CBkWizPropMain(CBkWizPass& pass, QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Crear Proyecto de Backup"), parent), m_pass(pass) {
    SetTitle(QStringLiteral("Asistente para Creación de Proyecto"));
    auto* text = new QLabel(QStringLiteral("El Asistente del Proyecto Corvane lo guiará paso a paso para crear un Nuevo "
                                           "Proyecto de Copia de Seguridad (Backup)."));
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    layout->addStretch();
}

// The button mask leaves out Back: the welcome page has nothing to return to.
void CBkWizPropMain::OnSetActive() { SetWizardButtons(CBkProjectWizard::PSWIZB_NEXT); }

// Clears the lists each time Next is pressed, so custom rows already in the pass are lost here.
int CBkWizPropMain::OnWizardNext() {
    m_pass.m_CustomFolder.IncludeList.RemoveAll();
    m_pass.m_CustomFolder.ExcludeList.RemoveAll();
    return kDefault;
}
