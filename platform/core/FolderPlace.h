#pragma once
// Where a folder lies as the file system sees it, so that two paths can be told to name the same
// folder, or one inside the other, whatever their text: repeated "/", "." parts, a link on the
// way, a bind mount (one folder seen at two places). The part of the path that exists is followed
// to the folder it reaches (links and ".." resolved) and known by the identity (device and inode) of
// that folder and of each folder above it, and by every place the mount table shows it at (a bind
// mount of it, or of a folder above it, inside another folder); the names below it that do not
// exist (yet) are compared by their text.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FileIdentity.h"
#include "platform/core/Mounts.h"

namespace platform {

// The path in one spelling: repeated '/' made one, "." parts dropped, no '/' at the end (but for
// "/" itself). ".." parts stay: only the file system knows where they lead past a link.
std::string NormalFolderPath(std::string_view path);

class FolderPlace {
public:
    // The place of the folder at the full path `path`, as the file system has it now, with the
    // mount table `mounts` (ReadMounts: read once for all the folders compared).
    static FolderPlace Of(const std::string& path, const std::vector<MountInfo>& mounts);

    // True when this folder is `other` or lies anywhere below it.
    bool IsWithin(const FolderPlace& other) const;
    bool IsSame(const FolderPlace& other) const { return IsWithin(other) && other.IsWithin(*this); }
    // Every path the folder is seen at (PlacesOfFolder); none when it does not exist.
    std::vector<std::string> Places() const { return m_missing.empty() ? m_places : std::vector<std::string>(); }
    // The layers, named by a relative path, of the overlays the folder (or the deepest one of its
    // path that exists) is shown through (SeenFolder::unknownLayers): where it is seen besides
    // cannot be known.
    const std::vector<std::string>& UnknownLayers() const { return m_unknownLayers; }

private:
    std::vector<FileIdentity> m_chain;   // "/" first, down to the deepest folder of the path that exists
    std::vector<std::string> m_places;   // where that folder is seen (PlacesOfFolder)
    std::vector<std::string> m_missing;  // the names below that one, which do not exist
    std::vector<std::string> m_unknownLayers;
};

}  // namespace platform
