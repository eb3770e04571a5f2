#include "projects/project/RootNesting.h"

#include <algorithm>

#include "common/SpanishErrors.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FolderPlace.h"
#include "projects/stored/RefusalWords.h"
#include "projects/stored/TypedValues.h"

namespace projects {

namespace {

// A folder a root reads, named for a message: the root itself ("La carpeta raíz ...") or one of
// its entries ("la subcarpeta ... de la carpeta raíz ..."). Folders are compared where the file
// system has them, not by their text: another spelling of a path, a link to a folder or a folder
// mounted at a second place would otherwise read the same files twice.
struct ReachedFolder {
    platform::FolderPlace place;
    bool subFolders;
    std::string name;  // as the subject of a sentence
};

// The path as a message names it: its one spelling, with its closing "/".
std::string FolderShown(std::string_view path) { return FolderWithSlash(platform::NormalFolderPath(path)); }

std::vector<ReachedFolder> ReachedFolders(const ProjectRoot& root, bool own,
                                          const std::vector<platform::MountInfo>& mounts) {
    const std::string folder = FolderShown(root.path);
    const std::string rootName = std::string(own ? "La" : "la") + " carpeta raíz " + QuotedValue(folder);
    std::vector<ReachedFolder> reached{{platform::FolderPlace::Of(root.path, mounts), root.subFolders, rootName}};
    for (const ReadFolder& entry : root.entries) {
        reached.push_back({platform::FolderPlace::Of(entry.path, mounts), entry.subFolders,
                           std::string(own ? "La" : "la") + " subcarpeta " + QuotedValue(FolderShown(entry.path)) +
                               " de la carpeta raíz " + QuotedValue(folder)});
    }
    return reached;
}

// Refuses two folders of different roots whose files both would read, or where that cannot be
// known (one is shown through an overlay of a layer no mount table places).
platform::Status CheckReadApart(const ReachedFolder& own, const ReachedFolder& theirs) {
    const auto unknownLayer = [](const ReachedFolder& folder) {
        return "se ve a través de un montaje overlay con la capa " + QuotedValue(folder.place.UnknownLayers().front()) +
               ", una ruta relativa: no se puede saber qué carpeta muestra";
    };
    if (!own.place.UnknownLayers().empty())
        return RefusedValue(own.name, unknownLayer(own) + ", ni si " + theirs.name + " lee sus mismos archivos");
    if (!theirs.place.UnknownLayers().empty())
        return RefusedValue(own.name, "no se puede comparar con " + theirs.name + ", que " + unknownLayer(theirs));
    const char* twice = ": sus archivos se guardarían dos veces";
    const bool ownWithin = own.place.IsWithin(theirs.place);
    const bool theirsWithin = theirs.place.IsWithin(own.place);
    if (ownWithin && theirsWithin)
        return RefusedValue(own.name, "es también " + theirs.name + twice);
    if (theirs.subFolders && ownWithin)
        return RefusedValue(own.name, "está dentro de " + theirs.name + ", que incluye sus subcarpetas" + twice);
    if (own.subFolders && theirsWithin)
        return RefusedValue(own.name, "contiene " + theirs.name + " e incluye sus subcarpetas" + twice);
    return {};
}

// True when `root` (its path without links `real`) reads the folder at `place`, a path without links
// below `real`: with the root's sub-folders, or as one of its entries or below one read with its
// sub-folders, by their text.
bool ReadsPlace(const ProjectRoot& root, const std::string& real, const std::string& place) {
    if (root.subFolders)
        return true;
    const std::string top = platform::NormalFolderPath(root.path);
    return std::any_of(root.entries.begin(), root.entries.end(), [&](const ReadFolder& entry) {
        const std::string path = platform::NormalFolderPath(entry.path);
        if (!platform::IsPathInside(path, top))
            return false;
        const std::string rest = top == "/" ? path : path.substr(top.size());
        const std::string entryPlace = real == "/" ? rest : real + rest;
        return place == entryPlace || (entry.subFolders && platform::IsPathInside(place, entryPlace));
    });
}

// The folders each root reads (ReachedFolders): the root a run walks first, then the others.
using RootsFolders = std::vector<std::vector<ReachedFolder>>;

RootsFolders FoldersOfRoots(const ProjectRoot& root, const std::vector<ProjectRoot>& otherRoots,
                            const std::vector<platform::MountInfo>& mounts) {
    RootsFolders folders{ReachedFolders(root, false, mounts)};
    for (const ProjectRoot& other : otherRoots)
        folders.push_back(ReachedFolders(other, false, mounts));
    return folders;
}

// True when the root at `real` (its path without links; folders[index] what it reads) is a mount,
// seen at another place too, of a folder inside one that another root reads with its sub-folders
// (not that folder itself: two roots of one folder are refused before any run). That root reads
// the folder, and a run leaves this root out as a whole.
bool MountInsideAnotherRoot(const std::string& real, const RootsFolders& folders, size_t index,
                            const std::vector<platform::MountInfo>& mounts) {
    const bool mounted = std::any_of(mounts.begin(), mounts.end(),
                                     [&real](const platform::MountInfo& mount) { return mount.mountPoint == real; });
    // A mount of a folder seen nowhere else is not asked for: see MountsReadElsewhere.
    if (!mounted || platform::PlacesOfFolder(real, mounts).size() < 2)
        return false;
    const platform::FolderPlace place = platform::FolderPlace::Of(real, mounts);
    const auto holds = [&place](const ReachedFolder& folder) {
        return folder.subFolders && place.IsWithin(folder.place) && !folder.place.IsWithin(place);
    };
    for (size_t other = 0; other < folders.size(); ++other)
        if (other != index && std::any_of(folders[other].begin(), folders[other].end(), holds))
            return true;
    return false;
}

// Every place the folders the other roots read are seen at, but for a root a run leaves out as a
// whole (MountInsideAnotherRoot: the first root reads its folder then). A place below the first
// root is one where a mount shows a folder holding such a folder: that root alone reads it.
std::vector<std::string> PlacesOfOtherRoots(const std::vector<ProjectRoot>& otherRoots, const RootsFolders& folders,
                                            const std::vector<platform::MountInfo>& mounts) {
    std::vector<std::string> places;
    for (size_t index = 1; index < folders.size(); ++index) {
        const platform::Result<std::string> real = platform::RealPath(otherRoots[index - 1].path);
        if (!real || MountInsideAnotherRoot(*real, folders, index, mounts))
            continue;
        for (const ReachedFolder& folder : folders[index])
            for (const std::string& place : folder.place.Places())
                places.push_back(place);
    }
    return places;
}

// The mounts below one root that a run of it leaves out (MountsReadElsewhere), gathered from the
// mounts below it and then from the places where the other roots' folders are seen.
class MountsBelowRoot {
public:
    MountsBelowRoot(const ProjectRoot& root, std::string real, const RootsFolders& folders,
                    const std::vector<platform::MountInfo>& mounts)
        : m_root(root), m_real(std::move(real)), m_mounts(mounts),
          m_rootPlace(platform::FolderPlace::Of(m_real, mounts)) {
        for (size_t index = 1; index < folders.size(); ++index)
            m_theirs.insert(m_theirs.end(), folders[index].begin(), folders[index].end());
    }

    void TakeMounts() {
        for (const platform::MountInfo& mount : m_mounts) {
            if (mount.mountPoint == m_real || !platform::IsPathInside(mount.mountPoint, m_real))
                continue;
            const std::string relative = RelativeToRoot(mount.mountPoint);
            // A mount of a folder seen nowhere else reaches nothing that the roots' own paths do not
            // (nestings by path are refused before the run), and its folder is not asked for: a
            // network file system that stopped answering would hold the run up here.
            if (Holds(relative) || platform::PlacesOfFolder(mount.mountPoint, m_mounts).size() < 2)
                continue;
            const platform::FolderPlace place = platform::FolderPlace::Of(mount.mountPoint, m_mounts);
            // Below the root: a folder it holds at another place, or one that holds the root (the walk
            // would come round to the root again).
            if (ReadByOther(place) || SeenInRoot(mount.mountPoint) || m_rootPlace.IsWithin(place)) {
                m_below.push_back(relative);
                m_leftOut.push_back(mount.mountPoint);
            }
        }
    }

    void TakePlaces(const std::vector<std::string>& places) {
        for (const std::string& place : places) {
            if (place == m_real || !platform::IsPathInside(place, m_real))
                continue;
            std::string relative = RelativeToRoot(place);
            if (!Holds(relative))
                m_below.push_back(std::move(relative));
        }
    }

    std::vector<std::string> Below() && { return std::move(m_below); }

private:
    bool Holds(const std::string& relative) const {
        return std::find(m_below.begin(), m_below.end(), relative) != m_below.end();
    }

    // A path at or below the root, relative to it with its closing "/" ("" for the root).
    std::string RelativeToRoot(const std::string& path) const {
        const std::string rest = path.substr(m_real == "/" ? 0 : m_real.size());
        return rest.empty() || rest == "/" ? std::string() : FolderWithSlash(rest.substr(1));
    }

    bool ReadByOther(const platform::FolderPlace& place) const {
        return std::any_of(m_theirs.begin(), m_theirs.end(), [&](const ReachedFolder& folder) {
            return place.IsWithin(folder.place) && (folder.subFolders || folder.place.IsWithin(place));
        });
    }

    // The folder mounted at `mountPoint` is seen at a place inside the root where the root reads it,
    // and below none of the mount points left out so far (not a place where the root reads then).
    bool SeenInRoot(const std::string& mountPoint) const {
        for (const std::string& place : platform::PlacesOfFolder(mountPoint, m_mounts)) {
            if (platform::IsPathInside(place, mountPoint) || !platform::IsPathInside(place, m_real) ||
                !ReadsPlace(m_root, m_real, place))
                continue;
            if (std::none_of(m_leftOut.begin(), m_leftOut.end(),
                             [&place](const std::string& point) { return platform::IsPathInside(place, point); }))
                return true;
        }
        return false;
    }

    const ProjectRoot& m_root;
    const std::string m_real;
    const std::vector<platform::MountInfo>& m_mounts;
    const platform::FolderPlace m_rootPlace;
    std::vector<ReachedFolder> m_theirs;  // what the other roots read
    std::vector<std::string> m_below;
    std::vector<std::string> m_leftOut;  // the mount points of m_below
};

// The mount table could not be read: the words of the refusal or the warning.
std::string WithoutMountTable(const platform::Error& error) {
    return "no se pudo leer la tabla de montajes (" + common::SpanishErrorText(error) + ")";
}

}  // namespace

platform::Status CheckRootFolder(const ProjectRoot& root, const std::vector<ProjectRoot>& otherRoots) {
    return CheckRootFolder(root, otherRoots, platform::ReadMounts());
}

platform::Status CheckRootFolder(const ProjectRoot& root, const std::vector<ProjectRoot>& otherRoots,
                                 const MountTable& mounts) {
    if (platform::Status path = CheckRootPath(root.path); !path)
        return path;
    if (otherRoots.empty())
        return {};
    if (!mounts)
        return RefusedValue("La carpeta raíz " + QuotedValue(FolderShown(root.path)),
                            "no se puede comparar con las otras carpetas raíz del proyecto: " +
                                WithoutMountTable(mounts.GetError()));
    const std::vector<ReachedFolder> reached = ReachedFolders(root, true, *mounts);
    for (const ProjectRoot& other : otherRoots) {
        const std::vector<ReachedFolder> others = ReachedFolders(other, false, *mounts);
        // The same path as a root has: another spelling, a link or a mount says "es también".
        if (FolderShown(root.path) == FolderShown(other.path))
            return RefusedValue("La carpeta raíz " + QuotedValue(FolderShown(root.path)),
                                "ya es una carpeta raíz del proyecto");
        // The roots themselves first: their words are the ones a person meets most.
        for (const ReachedFolder& own : reached)
            for (const ReachedFolder& theirs : others)
                if (platform::Status apart = CheckReadApart(own, theirs); !apart)
                    return apart;
    }
    return {};
}

platform::Result<std::vector<std::string>> MountsReadElsewhere(const ProjectRoot& root,
                                                               const std::vector<ProjectRoot>& otherRoots,
                                                               const MountTable& mounts) {
    if (!mounts)
        return mounts.GetError();
    const platform::Result<std::string> real = platform::RealPath(root.path);
    if (!real)
        return std::vector<std::string>();
    const RootsFolders folders = FoldersOfRoots(root, otherRoots, *mounts);
    if (MountInsideAnotherRoot(*real, folders, 0, *mounts))
        return std::vector<std::string>{std::string()};
    MountsBelowRoot below(root, *real, folders, *mounts);
    below.TakeMounts();
    below.TakePlaces(PlacesOfOtherRoots(otherRoots, folders, *mounts));
    return std::move(below).Below();
}

}  // namespace projects
