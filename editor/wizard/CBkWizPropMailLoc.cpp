#include "editor/wizard/CBkWizPropMailLoc.h"

CBkWizPropMailLoc::CBkWizPropMailLoc(QWidget* parent)
    : CBkWizFolderTypePage(kDialogId, QStringLiteral("Seleccionar Programa de Correo"), parent) {}

std::string CBkWizPropMailLoc::GetName() const { return "Email Mensajes"; }

bool CBkWizPropMailLoc::AddFolders(CBkProject&) { return true; }

std::string CBkWizPropMailLoc::GetSummary() const { return {}; }

std::string CBkWizPropMailLoc::GetShortName() const { return "eMail"; }

uint16_t CBkWizPropMailLoc::GetIconId() const { return 407; }
