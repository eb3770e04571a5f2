#include "platform/core/Trash.h"

#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Mounts.h"
#include "platform/core/Places.h"
#include "platform/core/TextParts.h"
#include "platform/core/Time.h"
#include "platform/core/UniqueFd.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Path= of a .trashinfo file is URL-escaped.
std::string EscapePath(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else
            out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return out;
}

bool MakeTrashFolders(const std::string& trash) {
    (void)MakeFolders(trash.substr(0, trash.rfind('/')));  // the mkdir below tells
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"}) {
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Reserves a name in the trash by creating its info file (O_EXCL), then renames the path into it.
int MoveInto(const std::string& trash, const std::string& path) {
    if (!MakeTrashFolders(trash))
        return errno;
    const std::string base = LastPart(path);
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string info = trash + "/info/" + name + ".trashinfo";
        UniqueFd fd(open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const std::string text = "[Trash Info]\nPath=" + EscapePath(path) +
                                 "\nDeletionDate=" + Time::Now().Format("%Y-%m-%dT%H:%M:%S") + "\n";
        const bool written = write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                             fd.Close();
        // A name can be taken in files/ without an info file (a crash between the two steps, a
        // cleaner that went half-way): that entry stays, and the next name is tried.
        const int error = !written ? EIO : RenamePath(path, trash + "/files/" + name).GetError().SystemCode();
        if (error == 0)
            return 0;
        unlink(info.c_str());
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

}  // namespace

Status MoveToTrash(const std::string& given) {
    std::string path = given;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path[0] != '/')
        return Error("moving to the trash", given, EINVAL);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return Error::FromErrno("moving to the trash", given);
    int result = MoveInto(DataHome() + "/Trash", path);
    if (result == EXDEV) {
        auto mount = FindMount(path);
        if (mount)
            result = MoveInto((mount->mountPoint == "/" ? "" : mount->mountPoint) + "/.Trash-" + std::to_string(getuid()), path);
    }
    if (result != 0)
        return Error("moving to the trash", given, result);
    return {};
}

}  // namespace platform
