/*
 * Offers Thunderbird or Evolution as the mail program to back up and turns the ticked radio into
 * folder roots. Program() reads the radio live, and both Roots() and SummaryDetail() go through
 * it, so the summary names the program whose folders are taken. Nothing is cached, so a later
 * change of the radio shows in the next call.
 */
#include "editor/wizard/CBkWizPropMailLoc.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/SystemFolders.h"
#include "editor/wizard/WizardIcons.h"
#include "gui/widgets/ControlId.h"
#include "platform/core/Places.h"

CBkWizPropMailLoc::CBkWizPropMailLoc(QWidget* parent)
    : CBkWizFolderTypePage(kDialogId, QStringLiteral("Seleccionar Programa de Correo"), parent) {
    auto* group = new QGroupBox(QStringLiteral(" Programa de Correo"));
    m_thunderbird = gui::WithId(new QRadioButton(QStringLiteral("Thunderbird")), kThunderbird);
    m_evolution = gui::WithId(new QRadioButton(QStringLiteral("Evolution")), kEvolution);
    // One radio is ticked from the start, so Program() has a real choice behind it even if nobody
    // touches the page.
    m_thunderbird->setChecked(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_thunderbird);
    groupLayout->addWidget(m_evolution);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
}

std::string CBkWizPropMailLoc::GetName() const { return "Email Mensajes"; }

std::string CBkWizPropMailLoc::GetShortName() const { return "eMail"; }

uint16_t CBkWizPropMailLoc::GetIconId() const { return editor::kIconMail; }

// Asks one radio: any state other than Evolution ticked counts as Thunderbird.
int CBkWizPropMailLoc::Program() const { return m_evolution->isChecked() ? kProgramEvolution : kProgramThunderbird; }

std::vector<CBkWizFolderTypePage::HandlerRoot> CBkWizPropMailLoc::Roots() const {
    if (Program() == kProgramThunderbird) {
        // The profiles folder: every profile's mail, address books and settings, and profiles.ini
        // that names them.
        return {AllFiles(common::ExpandPathMacros("<USERDIR>.thunderbird/"))};
    }
    // Mail, address books and calendars; of the settings, the account and book definitions.
    return {AllFiles(platform::DataHome() + "/evolution/"),
            Listed(platform::ConfigHome() + "/evolution/", true, {"*.source"})};
}

// Ends in CR LF, so text appended after it starts on its own line.
std::string CBkWizPropMailLoc::SummaryDetail() const {
    return std::string("Mail program:       ") + (Program() == kProgramThunderbird ? "Thunderbird" : "Evolution") +
           "\r\n";
}
