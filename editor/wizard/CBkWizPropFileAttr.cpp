/*
 * Embeds the file-options page as a wizard step and moves one option word between it and the
 * project. The word is loaded at each showing and stored on Next and Back alike.
 */
#include "editor/wizard/CBkWizPropFileAttr.h"

#include <QVBoxLayout>

#include "editor/wizard/CBkProjectWizard.h"
#include "gui/filetypes/CPropBkFileOptions.h"
#include "gui/widgets/ControlId.h"
#include "projects/project/CBkProject.h"

namespace {

// Bit 0 clear: the compression list has no "Default" entry, which a project's own word cannot use.
constexpr uint16_t kWizardOptionMask = 2;

}  // namespace

CBkWizPropFileAttr::CBkWizPropFileAttr(QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Elegir Reglas de selección predeterminadas y Nivel de Compresión"), parent) {
    m_options = gui::WithId(new CPropBkFileOptions(Body(), kWizardOptionMask), kOptionsDialogId);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_options);
    layout->addStretch(1);
}

void CBkWizPropFileAttr::OnSetActive() {
    SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
    // Must precede Show, so the controls start from the project's word.
    m_options->uFileOptions = Project().uDetectChanges;
    CPropBkShape::Show(m_options);
}

void CBkWizPropFileAttr::TakeOptions() {
    // SaveData comes first, since the embedded page's word is read right after it.
    m_options->SaveData(true);
    CBkProject& project = Project();
    project.uDetectChanges = m_options->uFileOptions;
    // Derived from the same word at each store, so the flag and the open-files bit agree when the
    // page is left.
    project.bEnableLocked = (m_options->uFileOptions & CPropBkFileOptions::kOpenFilesBit) != 0;
}

int CBkWizPropFileAttr::OnWizardNext() {
    TakeOptions();
    return kDefault;
}

int CBkWizPropFileAttr::OnWizardBack() {
    TakeOptions();
    return kDefault;
}
