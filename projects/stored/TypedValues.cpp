#include "projects/stored/TypedValues.h"

#include <algorithm>
#include <cerrno>

#include "platform/core/FileSystem.h"
#include "platform/core/FolderPlace.h"
#include "projects/stored/StoredFields.h"

namespace projects {

namespace {

// A refused value: the text alone, which the windows show as it is.
platform::Status RefusedValue(std::string_view what, std::string_view problem) {
    return platform::Error("", "", std::string(what) + " " + std::string(problem));
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Built by appending: `"\"" + std::string(text) + "\""` made GCC 12 at -O3 warn of overlapping
// copies inside libstdc++ (-Wrestrict), a false positive that failed the Release build.
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

// The longest name of one folder that the usual file systems take, in bytes.
constexpr size_t kLongestName = 255;

// The path with one "/" at the end, so that a prefix test speaks of whole folder names.
std::string WithSlash(std::string_view path) {
    std::string folder(path);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// "." or ".." among the names of the path.
bool HasDotParts(std::string_view path) {
    size_t from = 0;
    while (from <= path.size()) {
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string_view part = path.substr(from, end - from);
        if (part == "." || part == "..")
            return true;
        from = end + 1;
    }
    return false;
}

// The first name of the path longer than a file system takes; empty when none is.
std::string_view OverlongName(std::string_view path) {
    size_t from = 0;
    while (from <= path.size()) {
        const size_t end = std::min(path.find('/', from), path.size());
        if (end - from > kLongestName)
            return path.substr(from, end - from);
        from = end + 1;
    }
    return {};
}

// A full path as a folder setting needs it: refused when relative (also "~"), with "." or ".."
// parts, or with a control character.
platform::Status CheckFullPath(std::string_view path, std::string_view what) {
    if (platform::Status text = CheckTypedText(path, what); !text)
        return text;
    if (path.empty())
        return RefusedValue(what, "no se ha indicado: elija una carpeta");
    if (path.front() != '/')
        return RefusedValue(std::string(what) + " " + Quoted(path),
                            "no es una ruta completa: debe empezar por \"/\" (no se leen \"~\" ni rutas relativas)");
    if (HasDotParts(path))
        return RefusedValue(std::string(what) + " " + Quoted(path), "no debe contener carpetas \".\" ni \"..\"");
    return {};
}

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
std::string FolderShown(std::string_view path) { return WithSlash(platform::NormalFolderPath(path)); }

std::vector<ReachedFolder> ReachedFolders(const RootFolder& root, bool own,
                                          const std::vector<platform::MountInfo>& mounts) {
    const std::string folder = FolderShown(root.path);
    const std::string rootName = std::string(own ? "La" : "la") + " carpeta raíz " + Quoted(folder);
    std::vector<ReachedFolder> reached{{platform::FolderPlace::Of(root.path, mounts), root.subFolders, rootName}};
    for (const ReadFolder& entry : root.entries) {
        reached.push_back({platform::FolderPlace::Of(entry.path, mounts), entry.subFolders,
                           std::string(own ? "La" : "la") + " subcarpeta " + Quoted(FolderShown(entry.path)) +
                               " de la carpeta raíz " + Quoted(folder)});
    }
    return reached;
}

// Refuses two folders of different roots whose files both would read, or where that cannot be
// known (one is shown through an overlay of a layer no mount table places).
platform::Status CheckReadApart(const ReachedFolder& own, const ReachedFolder& theirs) {
    const auto unknownLayer = [](const ReachedFolder& folder) {
        return "se ve a través de un montaje overlay con la capa " + Quoted(folder.place.UnknownLayers().front()) +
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
bool ReadsPlace(const RootFolder& root, const std::string& real, const std::string& place) {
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

RootsFolders FoldersOfRoots(const RootFolder& root, const std::vector<RootFolder>& otherRoots,
                            const std::vector<platform::MountInfo>& mounts) {
    RootsFolders folders{ReachedFolders(root, false, mounts)};
    for (const RootFolder& other : otherRoots)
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
std::vector<std::string> PlacesOfOtherRoots(const std::vector<RootFolder>& otherRoots, const RootsFolders& folders,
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

}  // namespace

platform::Status CheckTypedText(std::string_view text, std::string_view what) {
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return RefusedValue(what, "no debe contener saltos de línea");
    if (std::any_of(text.begin(), text.end(), IsControl))
        return RefusedValue(what, "no debe contener caracteres de control (un tabulador o similares)");
    return {};
}

platform::Status CheckTypedPassword(std::string_view password) {
    if (std::none_of(password.begin(), password.end(), IsControl))
        return {};
    return platform::Error("", "",
                           "El password no debe contener saltos de línea ni otros caracteres de control (como los que "
                           "trae una línea copiada de un archivo): escríbalo sin ellos");
}

platform::Status WarnArchivePassword(std::string_view password, bool strongEncryption) {
    if (!strongEncryption || password.size() <= kLongestPortableAesPassword)
        return {};
    return platform::Error("", "",
                           "El password tiene " + std::to_string(password.size()) + " bytes: con \"Encriptación Fuerte "
                           "(AES 256)\" 7-Zip y otros programas no abren archivos con un password de más de " +
                               std::to_string(kLongestPortableAesPassword) +
                               " bytes, y solo QuentoBackup podrá abrir las copias");
}

platform::Status CheckFileTypeText(std::string_view text, std::string_view what) {
    if (text.find(kFieldSeparator) != std::string_view::npos)
        return RefusedValue(std::string(what) + " " + Quoted(text), "no debe contener \";\"");
    return CheckTypedText(text, what);
}

platform::Status CheckRootFolder(const RootFolder& root, const std::vector<RootFolder>& otherRoots) {
    return CheckRootFolder(root, otherRoots, platform::ReadMounts());
}

platform::Status CheckRootFolder(const RootFolder& root, const std::vector<RootFolder>& otherRoots,
                                 const std::vector<platform::MountInfo>& mounts) {
    if (platform::Status full = CheckFullPath(root.path, "La carpeta raíz"); !full)
        return full;
    if (platform::Status field = CheckFileTypeText(root.path, "La carpeta raíz"); !field)
        return field;
    const std::vector<ReachedFolder> reached = ReachedFolders(root, true, mounts);
    for (const RootFolder& other : otherRoots) {
        const std::vector<ReachedFolder> others = ReachedFolders(other, false, mounts);
        // The same path as a root has: another spelling, a link or a mount says "es también".
        if (FolderShown(root.path) == FolderShown(other.path))
            return RefusedValue("La carpeta raíz " + Quoted(FolderShown(root.path)), "ya es una carpeta raíz del proyecto");
        // The roots themselves first: their words are the ones a person meets most.
        for (const ReachedFolder& own : reached)
            for (const ReachedFolder& theirs : others)
                if (platform::Status apart = CheckReadApart(own, theirs); !apart)
                    return apart;
    }
    return {};
}

std::vector<std::string> MountsReadElsewhere(const RootFolder& root, const std::vector<RootFolder>& otherRoots,
                                             const std::vector<platform::MountInfo>& mounts) {
    std::vector<std::string> below;
    const platform::Result<std::string> real = platform::RealPath(root.path);
    if (!real)
        return below;
    const RootsFolders folders = FoldersOfRoots(root, otherRoots, mounts);
    if (MountInsideAnotherRoot(*real, folders, 0, mounts))
        return {std::string()};
    std::vector<ReachedFolder> theirs;
    for (size_t index = 1; index < folders.size(); ++index)
        theirs.insert(theirs.end(), folders[index].begin(), folders[index].end());
    // The mount points left out so far: a place below one of them is not where the root reads.
    std::vector<std::string> leftOut;
    const platform::FolderPlace rootPlace = platform::FolderPlace::Of(*real, mounts);
    const auto seenInRoot = [&](const std::string& mountPoint) {
        for (const std::string& place : platform::PlacesOfFolder(mountPoint, mounts)) {
            if (platform::IsPathInside(place, mountPoint) || !platform::IsPathInside(place, *real) ||
                !ReadsPlace(root, *real, place))
                continue;
            if (std::none_of(leftOut.begin(), leftOut.end(),
                             [&place](const std::string& point) { return platform::IsPathInside(place, point); }))
                return true;
        }
        return false;
    };
    // A path at or below the root, relative to it with its closing "/" ("" for the root).
    const auto relativeToRoot = [&real](const std::string& path) {
        const std::string rest = path.substr(*real == "/" ? 0 : real->size());
        return rest.empty() || rest == "/" ? std::string() : WithSlash(rest.substr(1));
    };
    for (const platform::MountInfo& mount : mounts) {
        if (mount.mountPoint == *real || !platform::IsPathInside(mount.mountPoint, *real))
            continue;
        const std::string relative = relativeToRoot(mount.mountPoint);
        // A mount of a folder seen nowhere else reaches nothing that the roots' own paths do not
        // (nestings by path are refused before the run), and its folder is not asked for: a
        // network file system that stopped answering would hold the run up here.
        if (std::find(below.begin(), below.end(), relative) != below.end() ||
            platform::PlacesOfFolder(mount.mountPoint, mounts).size() < 2)
            continue;
        const platform::FolderPlace place = platform::FolderPlace::Of(mount.mountPoint, mounts);
        const bool readByOther = std::any_of(theirs.begin(), theirs.end(), [&](const ReachedFolder& folder) {
            return place.IsWithin(folder.place) && (folder.subFolders || folder.place.IsWithin(place));
        });
        // Below the root: a folder it holds at another place, or one that holds the root (the walk
        // would come round to the root again).
        const bool readByRoot = seenInRoot(mount.mountPoint) || rootPlace.IsWithin(place);
        if (readByOther || readByRoot) {
            below.push_back(relative);
            leftOut.push_back(mount.mountPoint);
        }
    }
    for (const std::string& place : PlacesOfOtherRoots(otherRoots, folders, mounts)) {
        if (place == *real || !platform::IsPathInside(place, *real))
            continue;
        std::string relative = relativeToRoot(place);
        if (std::find(below.begin(), below.end(), relative) == below.end())
            below.push_back(std::move(relative));
    }
    return below;
}

platform::Status CheckFolderEntryPath(std::string_view relativePath) {
    return CheckLineText(relativePath, "La ruta de carpeta " + Quoted(relativePath));
}

platform::Status WarnRootFolderUnreadable(std::string_view path) {
    const std::string folder(path);
    if (!platform::IsFolder(folder))
        return RefusedValue("La carpeta raíz " + Quoted(folder), "no existe ahora: una copia no encontrará nada en ella");
    if (!platform::CanListFolder(folder))
        return RefusedValue("La carpeta raíz " + Quoted(folder), "no se puede leer ahora: una copia fallará en ella");
    return {};
}

platform::Status CheckFullPathSetting(std::string_view path, std::string_view what) {
    if (platform::Status full = CheckFullPath(path, what); !full)
        return full;
    if (const std::string_view name = OverlongName(path); !name.empty())
        return RefusedValue(std::string(what) + " " + Quoted(path),
                            "tiene un nombre de carpeta de más de " + std::to_string(kLongestName) + " bytes");
    return {};
}

platform::Status CheckWritableFolderSetting(std::string_view path, std::string_view what) {
    if (platform::Status full = CheckFullPathSetting(path, what); !full)
        return full;
    // The nearest folder that exists: the setting itself, or the one its missing folders go in.
    std::string existing = WithSlash(path);
    while (existing.size() > 1 && !platform::PathExists(existing.substr(0, existing.size() - 1))) {
        existing.pop_back();
        existing.erase(existing.find_last_of('/') + 1);
    }
    const std::string name = Quoted(WithSlash(path));
    if (!platform::IsFolder(existing))
        return RefusedValue(std::string(what) + " " + name, "no se puede crear: " + Quoted(existing) + " no es una carpeta");
    // A folder made and removed again is the one test that holds for every user and file system
    // (the super user, a read-only mount, /proc).
    platform::Result<std::string> probe = platform::MakeUniqueFolder(existing, ".quentobackup-check-");
    if (!probe) {
        const std::string reason = probe.GetError().Reason();
        return RefusedValue(std::string(what) + " " + name,
                            (existing == WithSlash(path) ? "no admite escritura: " : "no se puede crear en " +
                                                                                      Quoted(existing) + ": ") +
                                reason);
    }
    (void)platform::RemoveFolder(*probe);
    return {};
}

platform::Status CheckExistingFolderSetting(std::string_view path, std::string_view what) {
    if (platform::Status full = CheckFullPathSetting(path, what); !full)
        return full;
    if (!platform::IsFolder(std::string(path)))
        return RefusedValue(std::string(what) + " " + Quoted(path), "no existe");
    return CheckWritableFolderSetting(path, what);
}

platform::Status CheckYearlyDay(int month, int day) {
    static constexpr int kDaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr const char* kMonths[12] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                                "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
    if (month < 1 || month > 12)
        return platform::Error("", "", "El mes " + std::to_string(month) + " no existe");
    if (day < 1 || day > kDaysIn[month - 1])
        return platform::Error("", "", "La fecha " + std::to_string(day) + " de " + kMonths[month - 1] +
                                           " no existe: una ejecución anual en ella no llegaría nunca");
    return {};
}

platform::Status CheckOneTimeRun(platform::Time when, platform::Time now) {
    if (!when.IsValid())
        return platform::Error("", "", "La fecha y la hora de la ejecución no son válidas");
    if (when <= now)
        return platform::Error("", "", "La ejecución del " + when.Format("%d/%m/%Y %H:%M") +
                                           " ya ha pasado: elija un momento que aún no haya llegado");
    return {};
}

platform::Status CheckMailAddress(std::string_view address, std::string_view what) {
    if (address.empty())
        return RefusedValue(what, "no se ha indicado: escriba una dirección de email");
    const std::string named = std::string(what) + " " + Quoted(address);
    if (address.find_first_of(" ,;<>\"") != std::string_view::npos ||
        std::any_of(address.begin(), address.end(), IsControl))
        return RefusedValue(named, "no es una sola dirección de email (sin espacios, \",\", \";\", \"<\", \">\")");
    const size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string_view::npos)
        return RefusedValue(named, "no es una dirección de email (nombre@dominio)");
    const std::string_view domain = address.substr(at + 1);
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return RefusedValue(named, "no es una dirección de email (nombre@dominio)");
    return {};
}

}  // namespace projects
