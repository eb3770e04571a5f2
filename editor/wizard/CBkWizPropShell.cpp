#include "editor/wizard/CBkWizPropShell.h"

CBkWizPropShell::CBkWizPropShell(QWidget* parent)
    : CBkWizFolderTypePage(kDialogId, QStringLiteral("Guardando Opciones Shell"), parent) {}

std::string CBkWizPropShell::GetName() const { return "Windows shell opciones"; }

bool CBkWizPropShell::AddFolders(CBkProject&) { return true; }

std::string CBkWizPropShell::GetSummary() const { return {}; }

std::string CBkWizPropShell::GetShortName() const { return "Win shell"; }

uint16_t CBkWizPropShell::GetIconId() const { return 409; }
