#pragma once
// The folders of this machine that the program uses. Every function reads the environment anew,
// so a changed $HOME or $QUENTOBACKUP_HOME is seen at once. Results have no trailing '/'.

#include <string>

namespace platform {

// The program's own folder (configuration, logs, projects, backups, plug-ins, disk images, help):
// $QUENTOBACKUP_HOME when set, else $XDG_DATA_HOME/QuentoBackup (~/.local/share/QuentoBackup).
std::string ProgramHome();

// $HOME, else the user database's home folder, else "/tmp" (never empty).
std::string HomeFolder();
// $TMPDIR when set, else /tmp.
std::string TempFolder();
// The program's work folder in TempFolder(), one per user and program home (two homes on one
// machine each empty their own at start): "$QuentoBackup-<uid>-<hash of ProgramHome()>". Only the
// name: whoever makes it makes it 0700 and checks that it is this user's.
std::string ProgramTempFolder();
// The same for a program home given by its path.
std::string ProgramTempFolderOf(const std::string& home);
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string DataHome();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string ConfigHome();

// An XDG user folder by its key ("DOCUMENTS", "DESKTOP", ...) from user-dirs.dirs, else
// ~/<fallbackName>.
std::string XdgUserDir(const std::string& key, const std::string& fallbackName);

// Where the desktop starts programs at log-in, and where it finds their menu entries.
std::string AutostartFolder();     // ~/.config/autostart
std::string ApplicationsFolder();  // ~/.local/share/applications

}  // namespace platform
