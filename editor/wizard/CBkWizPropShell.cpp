/*
 * Presents a fixed set of desktop folders as backup roots; the page has a note and no controls to
 * choose with. Roots() builds five entries afresh on each call, three taking whole folders and two
 * limited to a named file. The note in the constructor describes the same five groups, so the two
 * have to change together.
 */
#include "editor/wizard/CBkWizPropShell.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "common/SystemFolders.h"
#include "editor/wizard/WizardIcons.h"
#include "platform/core/Places.h"

CBkWizPropShell::CBkWizPropShell(QWidget* parent)
    : CBkWizFolderTypePage(kDialogId, QStringLiteral("Guardando Opciones Shell"), parent) {
    auto* group = new QGroupBox(QStringLiteral(" Nota"));
    auto* note = new QLabel(QStringLiteral(
        "Se respaldarán la carpeta del Escritorio, los marcadores del administrador de archivos, los "
        "archivos usados recientemente, las entradas del menú de aplicaciones y los programas que se "
        "inician al entrar en la sesión."));
    // A plain label keeps a long text on one line; wrapping lets the page stay narrow.
    note->setWordWrap(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(note);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
}

std::string CBkWizPropShell::GetName() const { return "Windows shell opciones"; }

std::string CBkWizPropShell::GetShortName() const { return "Win shell"; }

uint16_t CBkWizPropShell::GetIconId() const { return editor::kIconShell; }

std::vector<CBkWizFolderTypePage::HandlerRoot> CBkWizPropShell::Roots() const {
    // The bookmarks and the recent-files list are single files in folders that hold much more.
    return {AllFiles(common::ExpandPathMacros("<DESKTOP>")),
            Listed(platform::ConfigHome() + "/gtk-3.0/", false, {"bookmarks"}),
            Listed(common::ExpandPathMacros("<RECENT>"), false, {"recently-used.xbel"}),
            AllFiles(common::ExpandPathMacros("<STARTMENU>")),
            AllFiles(common::ExpandPathMacros("<STARTUP>"))};
}
