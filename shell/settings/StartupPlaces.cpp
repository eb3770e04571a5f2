#include "shell/settings/StartupPlaces.h"

#include "common/PathText.h"
#include "common/SystemFolders.h"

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
