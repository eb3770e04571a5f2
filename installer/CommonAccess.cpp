/*
 * Opens a file or folder tree to every user for reading and closes it to writing by group and
 * others. GrantEveryoneAccess resolves the target, checks that it lies in the shared folder,
 * changes it and, for a folder, lets GrantBelow recurse through the contents. Failures below the
 * target do not stop the walk, since Keep holds the first one while the rest goes on.
 * InstallPrefixOf and SharedFolderOf are text work that gives the caller the folder to allow.
 */
#include "installer/CommonAccess.h"

#include "common/PathText.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextParts.h"

namespace installer {

namespace {

// Permission bits of the group and of others.
constexpr platform::FileMode kOthersRead = 0044;
constexpr platform::FileMode kOthersTraverse = 0011;
constexpr platform::FileMode kOthersWrite = 0022;
// Includes set-user-ID, set-group-ID and sticky, so GrantOne carries these bits over unchanged.
constexpr platform::FileMode kPermissionBits = 07777;

platform::Status GrantOne(const std::string& path, platform::FileMode mode, bool folder) {
    const platform::FileMode old = mode & kPermissionBits;
    // A file of 0666 becomes 0644; a folder of 0770 gains 0044 and 0011, giving 0775, and loses
    // 0022, giving 0755.
    const platform::FileMode wanted = ((old | kOthersRead | (folder ? kOthersTraverse : 0)) & ~kOthersWrite);
    return wanted == old ? platform::Status() : platform::SetMode(path, wanted);
}

void Keep(platform::Status& first, platform::Status next) {
    if (first.Ok() && !next.Ok())
        first = std::move(next);
}

// `folder` has been granted; now what lies below it.
platform::Status GrantBelow(const std::string& folder) {
    platform::DirectoryReader reader;
    if (!reader.Open(folder))
        return reader.GetError();
    platform::Status result;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        const std::string path = common::JoinPath(folder, item.name);
        if (item.isLink)
            continue;
        auto info = platform::QueryPath(path, platform::Links::NoFollow);
        if (!info) {
            Keep(result, info.GetError());
        } else if (info->kind == platform::PathInfo::Kind::Folder) {
            Keep(result, GrantOne(path, info->mode, true));
            // Runs even if the folder's own change failed, so one refusal does not hide what lies
            // below.
            Keep(result, GrantBelow(path));
        } else if (info->kind == platform::PathInfo::Kind::File) {
            Keep(result, GrantOne(path, info->mode, false));
        }
    }
    // Next ends the loop on a read failure as well as at the end; the reader's error tells them
    // apart.
    if (reader.GetError().IsSet())
        Keep(result, reader.GetError());
    return result;
}

}  // namespace

std::string InstallPrefixOf(const std::string& libraryPath, const std::string& pluginDirFromPrefix) {
    const std::string folder = platform::FolderOf(libraryPath);
    const std::string tail = "/" + pluginDirFromPrefix;
    // The size test keeps the subtraction from wrapping and refuses a folder equal to the tail,
    // which would leave an empty prefix.
    if (pluginDirFromPrefix.empty() || folder.size() <= tail.size() ||
        folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0)
        return {};
    return folder.substr(0, folder.size() - tail.size());
}

std::string SharedFolderOf(const std::string& prefix, const std::string& sharedDirFromPrefix) {
    return prefix.empty() || sharedDirFromPrefix.empty() ? std::string() : prefix + "/" + sharedDirFromPrefix;
}

platform::Status GrantEveryoneAccess(const std::string& path, const std::string& sharedFolder) {
    auto real = platform::RealPath(path);
    if (!real)
        return real.GetError();
    auto realShared = platform::RealPath(sharedFolder);
    if (!realShared)
        return realShared.GetError();
    const std::string inside = common::AddBackslash(*realShared);
    // The separator ending `inside` keeps a sibling such as "/usr/share/quentobackup2" from
    // matching "/usr/share/quentobackup"; the folder itself needs its own comparison.
    if (*real != *realShared && real->compare(0, inside.size(), inside) != 0)
        return platform::Error("opening access to", path, "it lies outside the program's shared folder " + *realShared);
    auto info = platform::QueryPath(*real, platform::Links::NoFollow);
    if (!info)
        return info.GetError();
    const bool folder = info->kind == platform::PathInfo::Kind::Folder;
    if (!folder && info->kind != platform::PathInfo::Kind::File)
        return platform::Error("opening access to", path, "it is neither a file nor a folder");
    platform::Status result = GrantOne(*real, info->mode, folder);
    if (folder)
        Keep(result, GrantBelow(*real));
    return result;
}

}  // namespace installer
