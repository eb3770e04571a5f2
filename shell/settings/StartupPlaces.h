#pragma once
// Where the start-up page keeps the program's desktop entries, for this user (index 0) and for all
// users (index 1): the log-in start folder, the applications menu and the desktop; and the program
// the entries start. The package puts the log-in entry for all users (the installer's common
// start-up folder); a user's own entry of the same name takes its place for that user, and one
// marked Hidden=true turns it off for them.

#include <array>
#include <string>

#include "platform/core/Error.h"

struct StartupPlaces {
    // The menu and desktop entries the page writes have this file name.
    static constexpr const char* kEntryName = "Sistema Corvane.desktop";
    // The log-in entries have the name of the package's shared one, so that a user's own takes its
    // place (a name with blanks cannot be a package's configuration file).
    static constexpr const char* kStartupEntryName = "quentobackup.desktop";

    std::array<std::string, 2> startup;  // ~/.config/autostart, /etc/xdg/autostart
    std::array<std::string, 2> menu;     // ~/.local/share/applications, /usr/share/applications
    std::array<std::string, 2> desktop;  // the XDG desktop folder (desktops show no shared one)
    std::string program;
    std::string programFolder;

    // The folders of the running user's desktop and the running program.
    static StartupPlaces ForThisUser();
};

// A user's own log-in entry: none, one that starts the program, or one that only turns the shared
// entry of the same name off for this user.
enum class OwnStartupEntry { None, Starts, Hides };
OwnStartupEntry ReadOwnStartupEntry(const std::string& path);
// Writes the entry that turns the shared one off for this user.
platform::Status WriteHidingEntry(const std::string& path, const std::string& program);
