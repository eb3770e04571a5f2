/*
 * Collects the folders and the program path that desktop entries depend on, and reads and writes a
 * user's own log-in entry. Reader and writer share one form: the Hidden=true line that
 * WriteHidingEntry puts under [Desktop Entry] is what makes ReadOwnStartupEntry answer Hides.
 * Nothing is remembered between calls.
 */
#include "shell/settings/StartupPlaces.h"

#include "common/PathText.h"
#include "common/SystemFolders.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/TextParts.h"

StartupPlaces StartupPlaces::ForThisUser() {
    StartupPlaces places;
    places.startup = {common::GetSpecialFolder(common::kCsidlStartup), common::GetSpecialFolder(common::kCsidlCommonStartup)};
    places.menu = {common::GetSpecialFolder(common::kCsidlStartMenu), common::GetSpecialFolder(common::kCsidlCommonStartMenu)};
    places.desktop = {common::GetSpecialFolder(common::kCsidlDesktopDirectory),
                      common::GetSpecialFolder(common::kCsidlCommonDesktopDirectory)};
    places.program = common::GetProgramPath();
    places.programFolder = common::GetFileDir(places.program);
    return places;
}

OwnStartupEntry ReadOwnStartupEntry(const std::string& path) {
    if (!platform::PathExists(path))
        return OwnStartupEntry::None;
    const auto text = platform::ReadWholeFile(path);
    // A file that is there but cannot be read counts as one that starts the program.
    if (!text)
        return OwnStartupEntry::Starts;
    // Hidden=true in the entry's own group: the desktop treats the entry as removed.
    bool inEntry = false;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        // A last line without a line break is still read; start then passes the size and ends the
        // loop.
        if (end == std::string::npos)
            end = text->size();
        const std::string line = platform::Trimmed(std::string_view(*text).substr(start, end - start));
        start = end + 1;
        // Each group header sets the flag anew, so Hidden=true under another group is ignored.
        if (!line.empty() && line.front() == '[')
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line == "Hidden=true")
            return OwnStartupEntry::Hides;
    }
    return OwnStartupEntry::Starts;
}

// The result of making the folders is dropped: if the folder is still absent, the write fails and
// its status tells the caller.
platform::Status WriteHidingEntry(const std::string& path, const std::string& program) {
    (void)platform::MakeFolders(common::GetFileDir(path));
    // Exec names the program only for the validators: a hidden entry is never started.
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Sistema Corvane\nExec=" +
                              common::GetFileNameExt(program) + "\nHidden=true\n";
    return platform::WriteFileAtomic(path, entry, 0644);
}
