#pragma once
// Common access to the program's shared folder: every user may read it and pass through its
// folders, and no one but the owner may write to it (anyone who could would be able to replace
// what every user runs or reads). Only the shared folder of the installation the plug-in belongs
// to, and what lies inside it, is changed: never another folder of the prefix.

#include <string>

#include "platform/core/Error.h"

namespace installer {

// The prefix of an installation, from the path of a plug-in library installed in it: the library's
// folder with `pluginDirFromPrefix` (the plug-ins' folder relative to the prefix,
// "lib/x86_64-linux-gnu/quentobackup") taken off its end. Empty when the library does not lie in
// such a folder.
std::string InstallPrefixOf(const std::string& libraryPath, const std::string& pluginDirFromPrefix);

// The installation's shared folder: `prefix` followed by `sharedDirFromPrefix`
// ("share/quentobackup"); empty when the prefix is.
std::string SharedFolderOf(const std::string& prefix, const std::string& sharedDirFromPrefix);

// Adds read access for the group and for others to `path` and everything below it, and traverse
// access to its folders; takes their write access away. The owner's access, links (never
// followed) and special files are left alone. Refused when `path`, with its links followed, is
// neither `sharedFolder` nor below it. What can be changed is changed; the first failure is the
// result.
platform::Status GrantEveryoneAccess(const std::string& path, const std::string& sharedFolder);

}  // namespace installer
