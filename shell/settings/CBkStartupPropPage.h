#pragma once
// "Inicio": whether the program starts at log-in, and where its desktop entries are (the
// applications menu, the desktop), for this user or for all users. It keeps no setting: it reads
// what entries exist when it opens and, on OK, writes and removes them at once. A folder it may
// not write in is refused with a word and the sheet stays open. The quick-launch bar has no
// counterpart on this desktop: its check stays hidden. The log-in entry that the package shares
// with every user is turned off (and on again) for this user by an entry of this user's own.

#include <string>

#include "shell/settings/CConfigPage.h"
#include "shell/settings/StartupPlaces.h"

class QCheckBox;
class QRadioButton;

class CBkStartupPropPage : public CConfigPage {
    Q_OBJECT
public:
    enum Control {
        kStartAtLogIn = 1324,
        kStartByHand = 1325,
        kThisUser = 1318,
        kAllUsers = 1319,
        kDesktop = 1320,
        kStartMenu = 1321,
        kQuickLaunch = 1322,
    };

    explicit CBkStartupPropPage(const StartupPlaces& places, QWidget* parent = nullptr);

    // All users: the shared folders must be writable.
    bool CheckValues() override;
    bool OnOK() override;

    // What the page shows (read from the entries when it opened, then the controls).
    int m_nStartMode = 1;  // 0 at log-in, 1 by hand
    int m_nUsers = 0;      // 0 this user, 1 all users
    bool m_bDesktop = false;
    bool m_bStartMenu = false;

private:
    std::string EntryPath(const std::array<std::string, 2>& folders, int scope) const;
    bool Exists(const std::array<std::string, 2>& folders, int scope) const;
    void ReadEntries();
    void ShowValues();
    void ReadControls();
    // The log-in entries for the chosen start and scope; failures join `failed`.
    void ApplyStartup(QStringList& failed) const;
    // Removes the entry when it is there and writes it again when `wanted`; failures join `failed`.
    void ReplaceEntry(const std::array<std::string, 2>& folders, int scope, bool wanted, QStringList& failed) const;

    StartupPlaces m_places;
    QRadioButton* m_startAtLogIn;
    QRadioButton* m_startByHand;
    QRadioButton* m_thisUser;
    QRadioButton* m_allUsers;
    QCheckBox* m_desktop;
    QCheckBox* m_startMenu;
    QCheckBox* m_quickLaunch;
};
