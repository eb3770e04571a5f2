#pragma once
// Where the start-up page keeps the program's desktop entries, for this user (index 0) and for all
// users (index 1): the log-in start folder, the applications menu and the desktop; and the program
// the entries start.

#include <array>
#include <string>

struct StartupPlaces {
    // Every entry the page writes has this file name.
    static constexpr const char* kEntryName = "Sistema Corvane.desktop";

    std::array<std::string, 2> startup;  // ~/.config/autostart, /etc/xdg/autostart
    std::array<std::string, 2> menu;     // ~/.local/share/applications, /usr/share/applications
    std::array<std::string, 2> desktop;  // the XDG desktop folder (desktops show no shared one)
    std::string program;
    std::string programFolder;

    // The folders of the running user's desktop and the running program.
    static StartupPlaces ForThisUser();
};
