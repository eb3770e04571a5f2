#pragma once
// A root folder chosen on the wizard's folder page: the path as the user entered or browsed it, and
// whether its sub-folders are backed up too.

#include <string>

struct CBkWizFolder {
    std::string path;
    bool bSubFolders = true;

    bool operator==(const CBkWizFolder&) const = default;
};
