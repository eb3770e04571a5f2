#pragma once
// The program's own file, the system folders, the user's shell folders, the version of the system,
// and the path placeholders of templates and shortcut settings.
//
// Mapping of the folders (every folder is a fixed, absolute one, never empty and never "/"):
//   Windows folder  (<WINDIR>, GetWindowsDir)     /etc       the system's own configuration
//   system folder   (<SYSDIR>, GetSystemDir)      /usr/lib   the system's libraries and helpers
//   programs folder (<PRGDIR>)                    /opt/      where add-on programs are installed
//   My Documents (5) XDG documents folder
//   the user's folder (<USERDIR>)        the home folder
//   Favorites (6), Send To (9): no counterpart; the user's data folder ($XDG_DATA_HOME)
//   Recent (8)       the user's data folder, where recently-used.xbel is kept
//   Start menu (11), Programs (2)        ~/.local/share/applications
//   Startup (7)                          ~/.config/autostart
//   Desktop (16), common desktop (25)    XDG desktop folder (desktops show no shared one)
//   Common start menu (22), programs (23)  /usr/share/applications; its parent (<COMMONDIR>) /usr/share/
//   Common startup (24)                  /etc/xdg/autostart
// The program's folder of settings, logs and projects is platform::ProgramHome(), not the folder
// of the program file. Nothing may be written below the Windows or system folder: the program's
// temporary folder is platform::TempFolder().

#include <cstdint>
#include <string>

namespace common {

// Shell folder numbers as stored in settings.
inline constexpr int kCsidlPrograms = 2;
inline constexpr int kCsidlPersonal = 5;
inline constexpr int kCsidlFavorites = 6;
inline constexpr int kCsidlStartup = 7;
inline constexpr int kCsidlRecent = 8;
inline constexpr int kCsidlSendTo = 9;
inline constexpr int kCsidlStartMenu = 11;
inline constexpr int kCsidlDesktopDirectory = 16;
inline constexpr int kCsidlCommonStartMenu = 22;
inline constexpr int kCsidlCommonPrograms = 23;
inline constexpr int kCsidlCommonStartup = 24;
inline constexpr int kCsidlCommonDesktopDirectory = 25;

// The full path of the running program file; empty when it cannot be read.
std::string GetProgramPath();
// The full path of the executable that started the process; the same file as GetProgramPath.
std::string GetExePath();

std::string GetWindowsDir();  // "/etc"
std::string GetSystemDir();   // "/usr/lib"

// The folder for a shell folder number (table above), without trailing '/'; empty for a number
// that has none.
std::string GetSpecialFolder(int csidl);

// The system version the program reports: the NT family, version 5.2, not a 32-bit process on a
// 64-bit system.
struct OsVersionInfo {
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;  // 2 = the NT family
    std::string servicePack;
};
inline constexpr uint32_t kPlatformWin32Nt = 2;
bool IsWinNT();
bool GetOSVersionInfo(OsVersionInfo* info);

// Replaces every occurrence of the first placeholder found, tried in this order: <MYDOCS>,
// <PRGDIR>, <WINDIR>, <SYSDIR>, <USERDIR>, <COMMONDIR>, <FAVORITES>, <RECENT>, <SENDTO>,
// <STARTMENU>, <STARTUP>, <DESKTOP>, <SMPROGRAMS>, <COMMON_STARTMENU>, <COMMON_STARTUP>,
// <COMMON_DESKTOP>, <COMMON_SMPROGRAMS>. Placeholders of other kinds stay. Each replacement ends
// with '/', so "<WINDIR>hosts" becomes /etc/hosts.
std::string ExpandPathMacros(const std::string& text);

}  // namespace common
