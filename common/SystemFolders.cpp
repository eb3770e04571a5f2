/*
 * Answers questions about Windows folders and versions with Linux places and fixed values.
 * ExpandPathMacros rests on the other functions: it finds a placeholder in its table, gets the
 * folder from the matching function and puts it into a copy of the text.
 */
#include "common/SystemFolders.h"

#include "common/PathText.h"
#include "platform/core/Places.h"
#include "platform/core/Processes.h"
#include "platform/core/TextParts.h"

namespace common {

namespace {

// Goes on searching behind the inserted text, so a folder that itself contains the placeholder is
// not expanded again. `what` must not be empty: an empty text is found at every position and the
// loop would not end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

}  // namespace

std::string GetProgramPath() {
    return platform::ProcessExePath(platform::CurrentProcessId(), platform::SystemTree());
}

std::string GetExePath() {
    return GetProgramPath();
}

std::string GetWindowsDir() {
    return "/etc";
}

std::string GetSystemDir() {
    return "/usr/lib";
}

std::string GetSpecialFolder(int csidl) {
    switch (csidl) {
    case kCsidlPersonal:
        return platform::XdgUserDir("DOCUMENTS", "Documents");
    case kCsidlFavorites:
    case kCsidlRecent:
    case kCsidlSendTo:
        return platform::DataHome();
    case kCsidlStartMenu:
    case kCsidlPrograms:
        return platform::ApplicationsFolder();
    case kCsidlStartup:
        return platform::AutostartFolder();
    case kCsidlDesktopDirectory:
    case kCsidlCommonDesktopDirectory:
        return platform::XdgUserDir("DESKTOP", "Desktop");
    case kCsidlCommonStartMenu:
    case kCsidlCommonPrograms:
        return "/usr/share/applications";
    case kCsidlCommonStartup:
        return "/etc/xdg/autostart";
    default:
        return {};
    }
}

bool IsWinNT() {
    return true;
}

// Reports success even without a structure to fill. The assignment replaces the whole structure,
// so an earlier service pack text is cleared as well.
bool GetOSVersionInfo(OsVersionInfo* info) {
    if (info)
        *info = OsVersionInfo{5, 2, 0, kPlatformWin32Nt, {}};
    return true;
}

// Expands one kind of placeholder per call, the first in table order and not in text order:
// "<DESKTOP>/<WINDIR>" has <WINDIR> replaced and <DESKTOP> left.
std::string ExpandPathMacros(const std::string& text) {
    struct Macro {
        const char* placeholder;
        int csidl;  // 0: not a shell folder
        bool parent;
    };
    // Rows with number 0 get their folder from a branch by name below. A new row with 0 and no
    // such branch would reach GetSpecialFolder(0), which is empty, and the text would come back
    // unchanged. The brackets keep "<STARTMENU>" from matching inside "<COMMON_STARTMENU>".
    static const Macro kMacros[] = {
        {"<MYDOCS>", kCsidlPersonal, false},
        {"<PRGDIR>", 0, false},
        {"<WINDIR>", 0, false},
        {"<SYSDIR>", 0, false},
        {"<USERDIR>", 0, false},
        {"<COMMONDIR>", kCsidlCommonStartMenu, true},
        {"<FAVORITES>", kCsidlFavorites, false},
        {"<RECENT>", kCsidlRecent, false},
        {"<SENDTO>", kCsidlSendTo, false},
        {"<STARTMENU>", kCsidlStartMenu, false},
        {"<STARTUP>", kCsidlStartup, false},
        {"<DESKTOP>", kCsidlDesktopDirectory, false},
        {"<SMPROGRAMS>", kCsidlPrograms, false},
        {"<COMMON_STARTMENU>", kCsidlCommonStartMenu, false},
        {"<COMMON_STARTUP>", kCsidlCommonStartup, false},
        {"<COMMON_DESKTOP>", kCsidlCommonDesktopDirectory, false},
        {"<COMMON_SMPROGRAMS>", kCsidlCommonPrograms, false},
    };
    for (const Macro& macro : kMacros) {
        const std::string placeholder = macro.placeholder;
        if (text.find(placeholder) == std::string::npos)
            continue;
        std::string folder;
        if (placeholder == "<PRGDIR>") {
            folder = "/opt/";
        } else if (placeholder == "<WINDIR>") {
            folder = AddBackslash(GetWindowsDir());
        } else if (placeholder == "<SYSDIR>") {
            folder = AddBackslash(GetSystemDir());
        } else if (placeholder == "<USERDIR>") {
            // The user's own folder, wherever the desktop keeps the documents folder.
            folder = AddBackslash(platform::HomeFolder());
        } else {
            const std::string special = GetSpecialFolder(macro.csidl);
            // Without a folder the placeholder stays visible in the text, rather than vanishing
            // and leaving a path that points elsewhere.
            if (special.empty())
                return text;
            folder = macro.parent ? AddBackslash(platform::FolderOf(special)) : AddBackslash(special);
        }
        std::string result = text;
        ReplaceAll(result, placeholder, folder);
        return result;
    }
    return text;
}

}  // namespace common
