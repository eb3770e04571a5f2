#pragma once
// Empties a folder (a drive's root, a temporary folder) step by step, so that the caller can show
// its progress and stop between any two entries: list the folders below the root breadth first,
// then delete the files of each folder and remove the folder, deepest first. RemoveTree and
// RemoveTreeContents (FileSystem.h) run these steps in one call.
//
// Nothing outside the root is ever touched: the walk opens every folder relative to its parent
// and never through a link (a link is deleted as a link), and it never enters another mounted
// file system (a mounted medium or a bind mount inside the root stays, with all it holds).
// Every folder is opened anew from the root's descriptor, so a link swapped in during the walk
// cannot lead out either.
//
// What cannot be listed or deleted is passed over and the work goes on; the first such failure is
// kept (GetError).

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

class FolderEraser {
public:
    enum class RootLink {
        Refuse,  // a root that is a link is refused
        Follow,  // the root may be named through a link (only the root: links inside never are followed)
    };

    FolderEraser() = default;
    FolderEraser(const FolderEraser&) = delete;
    FolderEraser& operator=(const FolderEraser&) = delete;

    // Opens the root. Refuses a root that is not a folder, one that is a link (unless told to
    // follow it), or (with a device number given, major and minor as mountinfo lists them) one
    // whose file system is another one.
    Status Open(const std::string& root, RootLink link = RootLink::Refuse);
    Status Open(const std::string& root, unsigned deviceMajor, unsigned deviceMinor);
    // The root `name` (a plain name) in the folder open on `parent`, opened relative to it and never
    // through a link; `path` names it.
    Status OpenIn(const UniqueFd& parent, const std::string& name, const std::string& path);

    // Asked before each entry is listed or deleted, with its path relative to the root ("a/x.txt";
    // a folder's ends in '/'); false stops the work where it is.
    using KeepGoing = std::function<bool(const std::string& entry)>;

    // The root and every folder below it, breadth first, each as root-relative text ending in
    // '/' ("" for the root itself, then "a/", "b/", "a/x/" ...). False when stopped; a folder that
    // cannot be listed, and a mount inside, are left out (a failure kept).
    bool ListFolders(std::vector<std::string>& folders, const KeepGoing& keepGoing);

    // Deletes every entry of a listed folder that is not a folder (files, links, FIFOs ...).
    // A delete that fails is kept as a failure and the others go on. False when stopped.
    bool DeleteFiles(const std::string& folder, const KeepGoing& keepGoing);

    // Removes a listed folder other than the root (it must be empty by then). False (a failure
    // kept) when it cannot be removed (a mount point, something left inside).
    bool RemoveFolder(const std::string& folder);

    // The first failure since Open; none when everything went.
    const Error& GetError() const { return m_error; }
    // The full path of a root-relative one, without a trailing '/'.
    std::string PathOf(const std::string& relative) const;

private:
    struct Entry {
        std::string name;
        bool isFolder;
    };

    // Opens the root `name` relative to `parent` (AT_FDCWD: the path itself), named `root`.
    Status OpenRoot(int parent, const std::string& name, const std::string& root, int noFollow);
    UniqueFd OpenFolder(const std::string& folder);
    bool ListEntries(const UniqueFd& folder, const std::string& relative, std::vector<Entry>& entries);
    void Fail(Error error);

    UniqueFd m_root;
    std::string m_rootPath;
    dev_t m_device = 0;
    Error m_error;
};

}  // namespace platform
