#pragma once
// Empties a folder (a drive's root) step by step, so that the caller can show its progress and
// stop between any two entries: list the folders below the root breadth first, then delete the
// files of each folder and remove the folder, deepest first.
//
// Nothing outside the root is ever touched: the walk opens every folder relative to its parent
// and never through a link (a link is deleted as a link), and it never enters another mounted
// file system (a mounted medium or a bind mount inside the root stays, with all it holds).
// Every folder is opened anew from the root's descriptor, so a link swapped in during the walk
// cannot lead out either.

#include "platform/core/Error.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class FolderEraser {
public:
    FolderEraser();
    ~FolderEraser();
    FolderEraser(const FolderEraser&) = delete;
    FolderEraser& operator=(const FolderEraser&) = delete;

    // Opens the root. Refuses a root that is a link, that is not a folder, or (with a device
    // number given, major and minor as mountinfo lists them) whose file system is another one.
    Status Open(const std::string& root);
    Status Open(const std::string& root, unsigned deviceMajor, unsigned deviceMinor);

    // Asked before each entry; false stops the work where it is.
    using KeepGoing = std::function<bool()>;

    // The root and every folder below it, breadth first, each as root-relative text ending in
    // '/' ("" for the root itself, then "a/", "b/", "a/x/" ...). False when stopped; a folder that
    // cannot be listed is left out and makes `failed` true.
    bool ListFolders(std::vector<std::string>& folders, const KeepGoing& keepGoing, bool& failed);

    // Deletes every entry of a listed folder that is not a folder (files, links, FIFOs ...).
    // A delete that fails makes `failed` true and the others go on. False when stopped.
    bool DeleteFiles(const std::string& folder, const KeepGoing& keepGoing, bool& failed);

    // Removes a listed folder other than the root (it must be empty by then). False when it
    // cannot be removed (a mount point, something left inside).
    bool RemoveFolder(const std::string& folder);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
