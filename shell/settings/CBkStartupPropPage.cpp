/*
 * Shows which of the program's desktop entries exist and, on OK, changes the files to match the
 * choices. The constructor builds the controls, then ReadEntries derives the values from the files
 * and ShowValues puts them into the controls. OnOK goes the other way: CheckValues reads the
 * controls and tests the shared folders, and only then are entries written or removed. In each
 * pair of folders index 0 is this user and index 1 all users, the same numbers as m_nUsers.
 */
#include "shell/settings/CBkStartupPropPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShellWrappers.h"
#include "platform/core/FileSystem.h"
#include "shell/settings/PageControls.h"

using shell::settingspage::WithId;

namespace {

// The layout makes the box the parent of the controls, so they are deleted together with it.
QGroupBox* Group(const char* title, std::initializer_list<QWidget*> controls) {
    auto* group = new QGroupBox(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(group);
    for (QWidget* control : controls)
        layout->addWidget(control);
    return group;
}

}  // namespace

CBkStartupPropPage::CBkStartupPropPage(const StartupPlaces& places, QWidget* parent)
    : CConfigPage(parent), m_places(places) {
    m_startAtLogIn = WithId(new QRadioButton(QStringLiteral("Ejecutar al Inicio del Sistema")), kStartAtLogIn);
    m_startByHand = WithId(new QRadioButton(QStringLiteral("Inicio Manual")), kStartByHand);
    m_thisUser = WithId(new QRadioButton(QStringLiteral("Usuario Actual")), kThisUser);
    m_allUsers = WithId(new QRadioButton(QStringLiteral("Todos los Usuarios")), kAllUsers);
    m_desktop = WithId(new QCheckBox(QStringLiteral("Escritorio")), kDesktop);
    m_startMenu = WithId(new QCheckBox(QStringLiteral("Menú Inicio")), kStartMenu);
    m_quickLaunch = WithId(new QCheckBox(QStringLiteral("Inicio Rápido")), kQuickLaunch);
    // Two button groups keep the two choices apart: picking a start mode leaves the scope as it
    // was.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_startAtLogIn);
    modes->addButton(m_startByHand);
    auto* scopes = new QButtonGroup(this);
    scopes->addButton(m_thisUser);
    scopes->addButton(m_allUsers);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group(" Iniciar Programa ", {m_startAtLogIn, m_startByHand}));
    layout->addWidget(Group(" Acceso Directo del Programa ", {m_startMenu, m_desktop, m_quickLaunch}));
    layout->addWidget(Group(" Aplicar Accesos a ", {m_thisUser, m_allUsers}));
    layout->addStretch();
    m_quickLaunch->hide();
    m_quickLaunch->setEnabled(false);

    ReadEntries();
    ShowValues();
}

// The log-in pair is recognised by its address, not its contents, so callers must pass
// m_places.startup itself: a copy would get the other entry name. A folder that is empty gives an
// empty path, which Exists takes as absent and ReplaceEntry skips.
std::string CBkStartupPropPage::EntryPath(const std::array<std::string, 2>& folders, int scope) const {
    const std::string& folder = folders[static_cast<size_t>(scope)];
    const char* name = &folders == &m_places.startup ? StartupPlaces::kStartupEntryName : StartupPlaces::kEntryName;
    return folder.empty() ? std::string() : common::JoinPath(folder, name);
}

bool CBkStartupPropPage::Exists(const std::array<std::string, 2>& folders, int scope) const {
    const std::string path = EntryPath(folders, scope);
    return !path.empty() && platform::PathExists(path);
}

// Settles the scope first, from the log-in entries and, failing those, from the shared menu entry.
// With no entry anywhere the page shows a start by hand for this user.
void CBkStartupPropPage::ReadEntries() {
    m_nStartMode = 1;
    m_nUsers = 0;
    m_bStartMenu = false;
    m_bDesktop = false;
    bool found = false;
    // This user's own log-in entry takes the place of the shared one of the same name.
    const OwnStartupEntry own = ReadOwnStartupEntry(EntryPath(m_places.startup, 0));
    if (own == OwnStartupEntry::None && Exists(m_places.startup, 1)) {
        found = true;
        m_nStartMode = 0;
        // A user who cannot change the shared entry changes her own: offered first, so that turning
        // the start off for herself is one choice and OK.
        m_nUsers = platform::CheckWritableFolder(m_places.startup[1]).Ok() ? 1 : 0;
    }
    // An own entry that does not start the program counts as found too: it gives mode 1 for this
    // user, and the shared menu entry then has no say in the scope.
    if (!found && own != OwnStartupEntry::None) {
        found = true;
        m_nStartMode = own == OwnStartupEntry::Starts ? 0 : 1;
    }
    if (!found && Exists(m_places.menu, 1)) {
        m_bStartMenu = true;
        m_nUsers = 1;
    }
    // These look only in the folders of the scope chosen above, so they must come after it.
    m_bStartMenu = m_bStartMenu || Exists(m_places.menu, m_nUsers);
    m_bDesktop = Exists(m_places.desktop, m_nUsers);
}

// ReplaceEntry deletes and rewrites an entry that is already there, so the shared one is passed to
// it only when its presence differs from the choice. With the start wanted and the shared entry
// present, true != true is false and the file is not touched.
void CBkStartupPropPage::ApplyStartup(QStringList& failed) const {
    const bool atLogIn = m_nStartMode == 0;
    if (m_nUsers == 1) {
        // For every user: the shared entry decides (the package's stays as it is), and this user's
        // own entry goes.
        if (atLogIn != Exists(m_places.startup, 1))
            ReplaceEntry(m_places.startup, 1, atLogIn, failed);
        ReplaceEntry(m_places.startup, 0, false, failed);
        return;
    }
    // For this user alone: the shared entry stays for the others, and this user's own entry takes
    // its place, one that turns it off when the program starts by hand.
    if (atLogIn || !Exists(m_places.startup, 1)) {
        // With no shared entry to override, a start by hand needs no entry at all, so removing
        // this user's own is enough.
        ReplaceEntry(m_places.startup, 0, atLogIn, failed);
        return;
    }
    // Reached only for a start by hand while the shared entry exists. Merely deleting the own
    // entry would let the shared one start the program again.
    if (const platform::Status written = WriteHidingEntry(EntryPath(m_places.startup, 0), m_places.program); !written)
        failed << QString::fromStdString(common::SpanishErrorText(written.GetError()));
}

void CBkStartupPropPage::ShowValues() {
    (m_nStartMode == 0 ? m_startAtLogIn : m_startByHand)->setChecked(true);
    (m_nUsers == 1 ? m_allUsers : m_thisUser)->setChecked(true);
    m_desktop->setChecked(m_bDesktop);
    m_startMenu->setChecked(m_bStartMenu);
}

void CBkStartupPropPage::ReadControls() {
    m_nStartMode = m_startAtLogIn->isChecked() ? 0 : 1;
    m_nUsers = m_allUsers->isChecked() ? 1 : 0;
    m_bDesktop = m_desktop->isChecked();
    m_bStartMenu = m_startMenu->isChecked();
}

// An existing entry is removed even when it is wanted, so the new one always carries the current
// program path. If the removal fails, the old file stays, the error is noted and nothing is
// written.
void CBkStartupPropPage::ReplaceEntry(const std::array<std::string, 2>& folders, int scope, bool wanted,
                                      QStringList& failed) const {
    const std::string path = EntryPath(folders, scope);
    if (path.empty())
        return;
    if (platform::PathExists(path)) {
        if (const platform::Status removed = platform::RemoveFile(path); !removed) {
            failed << QString::fromStdString(common::SpanishErrorText(removed.GetError()));
            return;
        }
    }
    if (!wanted)
        return;
    const std::string& folder = folders[static_cast<size_t>(scope)];
    // This user's folders may not exist yet; the shared ones belong to the system.
    if (scope == 0)
        (void)platform::MakeFolders(folder);
    // The result of MakeFolders is dropped, so what gets reported is a shortcut that could not be
    // written, by its path.
    if (!gui::CreateShortcut(m_places.program, path, m_places.programFolder, "", "", "", 0))
        failed << QString::fromStdString(path);
}

// Besides checking, this copies the controls into the members, which OnOK relies on for everything
// it does afterwards.
bool CBkStartupPropPage::CheckValues() {
    ReadControls();
    // The shared folders need the rights to write there: asked before anything changes.
    if (m_nUsers == 1) {
        // Pairs each folder with whether OK will change something in it. A start by hand with no
        // shared entry gives false != false, so that folder is not tested. The menu folder counts
        // when an entry is wanted or merely present, since either way ReplaceEntry touches it.
        const std::pair<const std::array<std::string, 2>*, bool> needed[] = {
            {&m_places.startup, (m_nStartMode == 0) != Exists(m_places.startup, 1)},
            {&m_places.menu, m_bStartMenu || Exists(m_places.menu, 1)},
        };
        for (const auto& [folders, used] : needed) {
            if (!used)
                continue;
            if (!platform::CheckWritableFolder((*folders)[1]).Ok()) {
                gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Inicio"),
                                   QStringLiteral("Los accesos para todos los usuarios necesitan permiso de escritura "
                                                  "en %1.\nElija \u00abUsuario Actual\u00bb para cambiar solo los suyos.")
                                       .arg(QString::fromStdString((*folders)[1])),
                                   QMessageBox::Ok, this);
                return false;
            }
        }
    }
    return true;
}

bool CBkStartupPropPage::OnOK() {
    if (!CheckValues())
        return false;
    // The scope not chosen: 0 gives 1, and 1 gives 0.
    const int other = 1 - m_nUsers;
    QStringList failed;
    ApplyStartup(failed);
    ReplaceEntry(m_places.menu, m_nUsers, m_bStartMenu, failed);
    ReplaceEntry(m_places.desktop, m_nUsers, m_bDesktop, failed);
    // Clears the entries of the other scope. The log-in folders are not in this list because
    // ApplyStartup has already dealt with both scopes.
    for (const std::array<std::string, 2>* folders : {&m_places.menu, &m_places.desktop}) {
        // One folder can serve both scopes (the desktop): what was just written there stays.
        if ((*folders)[static_cast<size_t>(other)] != (*folders)[static_cast<size_t>(m_nUsers)])
            ReplaceEntry(*folders, other, false, failed);
    }
    // A failure does not stop the later steps or undo the earlier ones, so the changes that
    // succeeded stand even though false is returned.
    if (!failed.isEmpty()) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Inicio"),
                           QStringLiteral("No se pudieron cambiar los accesos del programa:\n") + failed.join('\n'),
                           QMessageBox::Ok, this);
        return false;
    }
    return true;
}
