#include "platform/core/Mounts.h"

#include "platform/core/MountsLibrary.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unordered_map>

namespace platform {

namespace {

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ResolvedPath(const std::string& path, const SystemTree& tree) {
    std::filesystem::path p(path);
    if (tree.IsHost()) {
        std::error_code ec;
        auto resolved = std::filesystem::weakly_canonical(p, ec);
        if (!ec)
            return WithoutTrailingSlash(resolved.string());
    }
    return WithoutTrailingSlash(p.lexically_normal().string());
}

std::string TextOf(const char* text) { return text ? text : ""; }

// The mount of the list that shows `path` (absolute, resolved): the longest mount point holding it,
// the last listed of several stacked on one point.
const MountInfo* MountShowing(const std::string& path, const std::vector<MountInfo>& mounts) {
    const MountInfo* best = nullptr;
    for (const MountInfo& m : mounts) {
        if (IsPathInside(path, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    return best;
}

// `path` (at or below `folder`) moved from below `folder` to below `place`.
std::string MovedBelow(const std::string& path, const std::string& folder, const std::string& place) {
    const std::string rest = folder == "/" ? path : path.substr(folder.size());
    if (rest.empty() || rest == "/")
        return place;
    return place == "/" ? rest : place + rest;
}

// The options of a mount split at their commas, but for one a "\" keeps inside a value (a name
// with a comma, mounted as "a\,b"), as overlayfs splits them; the "\" stays for the value's reader.
std::vector<std::string_view> SplitOptions(std::string_view options) {
    std::vector<std::string_view> split;
    size_t start = 0;
    for (size_t at = 0; at <= options.size(); ++at) {
        if (at + 1 < options.size() && options[at] == '\\') {
            ++at;
            continue;
        }
        if (at == options.size() || options[at] == ',') {
            split.push_back(options.substr(start, at - start));
            start = at + 1;
        }
    }
    return split;
}

// The folders of an overlay option's value, each with the "\" before a character undone: split at
// each ":" no "\" keeps (a "lowerdir=" list), or the value whole (the other options name one).
std::vector<std::string> LayerNames(std::string_view value, bool list) {
    std::vector<std::string> names(1);
    for (size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '\\' && at + 1 < value.size())
            names.back() += value[++at];
        else if (list && value[at] == ':')
            names.emplace_back();
        else
            names.back() += value[at];
    }
    return names;
}

// The layers of the overlays of one table with their links resolved (ResolvedPath), each folder
// that holds layers resolved once: the many layers of a table of containers lie in a few folders,
// and a layer's own name is then looked at alone.
class LayerFolders {
public:
    std::string Resolved(const std::string& layer) {
        const std::string path = WithoutTrailingSlash(layer);
        const size_t slash = path.rfind('/');
        const std::string name = path.substr(slash + 1);
        struct stat info {};
        if (slash == 0 || name == "." || name == ".." || (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)))
            return ResolvedPath(path, SystemTree());
        const auto [folder, added] = m_resolved.try_emplace(path.substr(0, slash));
        if (added)
            folder->second = ResolvedPath(folder->first, SystemTree());
        return folder->second == "/" ? "/" + name : folder->second + "/" + name;
    }

private:
    std::unordered_map<std::string, std::string> m_resolved;
};

// True for a FUSE mount that mirrors a folder as a bind mount does (bindfs): listed as "fuse" or
// "fuse.bindfs", its source the absolute path of an existing folder that is still the folder it
// shows. Not one whose source is a device (ntfs-3g), a host's folder ("host:/path", sshfs) or a list
// of folders ("/a:/b", mergerfs); nor a FUSE file system of another kind that names a folder of its
// own data as its source (an encrypted folder's, whose files are not those it shows).
// The table keeps the source as it was given at the mount, while bindfs goes on showing the folder
// it opened there: once that folder is moved away and another made at its path, the mirror shows
// the moved one. bindfs hands on the inode numbers of the folders it shows, so its top, looked at
// on the mount's own device (not a mount stacked on it), has the number of the folder at the source
// path only while that is the folder it shows. Where that is not seen (a moved folder, a FUSE file
// system that numbers its files itself, a mount hidden by another) it is not taken for a mirror:
// its files are read there, perhaps a second time, never left out.
bool MirrorsAFolder(const MountInfo& mount) {
    if ((mount.fsType != "fuse" && mount.fsType != "fuse.bindfs") || !mount.source.starts_with('/'))
        return false;
    struct stat source {};
    struct stat top {};
    return ::stat(mount.source.c_str(), &source) == 0 && S_ISDIR(source.st_mode) &&
           ::stat(mount.mountPoint.c_str(), &top) == 0 && top.st_dev == makedev(mount.major, mount.minor) &&
           top.st_ino == source.st_ino;
}

// ReadOverlayLayers, with the folders of the table's layers resolved so far.
void ReadLayers(MountInfo& mount, LayerFolders& folders) {
    mount.layers.clear();
    mount.relativeLayers.clear();
    if (MirrorsAFolder(mount)) {
        mount.layers.push_back(folders.Resolved(mount.source));
        return;
    }
    if (mount.fsType != "overlay")
        return;
    for (const std::string_view option : SplitOptions(mount.superOptions)) {
        const size_t equals = std::min(option.find('='), option.size());
        const std::string_view key = option.substr(0, equals);
        if (equals == option.size() ||
            (key != "lowerdir" && key != "upperdir" && key != "lowerdir+" && key != "datadir+"))
            continue;
        for (const std::string& layer : LayerNames(option.substr(equals + 1), key == "lowerdir")) {
            if (layer.starts_with('/'))
                mount.layers.push_back(folders.Resolved(layer));
            else if (!layer.empty())
                mount.relativeLayers.push_back(layer);
        }
    }
}

// Adds `place` to the places seen, once.
void AddPlace(SeenFolder& seen, std::string place) {
    if (std::find(seen.places.begin(), seen.places.end(), place) == seen.places.end())
        seen.places.push_back(std::move(place));
}

bool SameDevice(const MountInfo& a, const MountInfo& b) { return a.major == b.major && a.minor == b.minor; }

// True when the overlay `overlay` mounts is among those looked at.
bool LookedAt(const std::vector<const MountInfo*>& overlays, const MountInfo& overlay) {
    return std::any_of(overlays.begin(), overlays.end(), [&](const MountInfo* m) { return SameDevice(*m, overlay); });
}

// The places of the folder at `inFileSystem` (its path from the top of the file system `holding`
// mounts) in the other mounts of that file system: a bind mount of it or of a folder above it, the
// device mounted twice.
void AddMountsOfItsFileSystem(const std::string& inFileSystem, const MountInfo& holding,
                              const std::vector<MountInfo>& mounts, SeenFolder& seen) {
    for (const MountInfo& m : mounts) {
        if (&m == &holding || !SameDevice(m, holding))
            continue;
        const std::string root = WithoutTrailingSlash(m.root);
        if (root.empty() || !IsPathInside(inFileSystem, root))
            continue;
        std::string place = MovedBelow(inFileSystem, root, m.mountPoint);
        // A place that another mount covers shows that mount's files, not this folder.
        if (MountShowing(place, mounts) == &m)
            AddPlace(seen, std::move(place));
    }
}

// The places of a folder shown through the overlay `holding` (at `inFileSystem` from its top), when
// that overlay was not looked at yet (noted in `overlays`): each of its layers at the same place
// below the layer's top.
void AddItsLayers(const std::string& inFileSystem, const MountInfo& holding, const std::vector<MountInfo>& mounts,
                  std::vector<const MountInfo*>& overlays, SeenFolder& seen) {
    // Each overlay once: every place of one folder shows the same folder of the overlay.
    if (holding.layers.empty() || LookedAt(overlays, holding))
        return;
    overlays.push_back(&holding);
    for (const std::string& layer : holding.layers)
        AddPlace(seen, MovedBelow(inFileSystem, "/", layer));
    // The root file system of a container is an overlay of folders named where it was mounted,
    // outside what this system shows: its relative layers are none of the folders seen here.
    if (std::none_of(mounts.begin(), mounts.end(),
                     [&](const MountInfo& m) { return SameDevice(m, holding) && m.mountPoint == "/"; }))
        seen.unknownLayers.insert(seen.unknownLayers.end(), holding.relativeLayers.begin(),
                                  holding.relativeLayers.end());
}

// The places where overlays not looked at yet (`overlays`) show the folder at `path` (held by
// `holding`), being one of their layers or a folder inside one: at the same place below the top of
// each mount of the overlay that shows it. A layer shows the files of the mount it lies in, not
// those of the mounts inside it: only a layer on `holding` shows this folder. Each such overlay is
// noted as looked at: its other layers are other folders merged with this one, not places of it.
void AddOverlaysOfIt(const std::string& path, const MountInfo& holding, const std::vector<MountInfo>& mounts,
                     std::vector<const MountInfo*>& overlays, SeenFolder& seen) {
    std::vector<const MountInfo*> showing;
    for (const MountInfo& overlay : mounts) {
        for (const std::string& layer : overlay.layers) {
            if (!IsPathInside(path, layer) || !IsPathInside(layer, holding.mountPoint) || LookedAt(overlays, overlay))
                continue;
            showing.push_back(&overlay);
            const std::string root = WithoutTrailingSlash(overlay.root);
            const std::string inOverlay = MovedBelow(path, layer, "/");
            if (root.empty() || !IsPathInside(inOverlay, root))
                continue;
            std::string place = MovedBelow(inOverlay, root, overlay.mountPoint);
            if (MountShowing(place, mounts) == &overlay)
                AddPlace(seen, std::move(place));
        }
    }
    overlays.insert(overlays.end(), showing.begin(), showing.end());
}

// The places a mount table shows the folder at `path` at in one step: a bind mount of it or of a
// folder above it, the device mounted twice; the layers of an overlay it is shown through; an
// overlay that shows it as a layer.
void AddPlacesInOneStep(const std::string& path, const std::vector<MountInfo>& mounts,
                        std::vector<const MountInfo*>& overlays, SeenFolder& seen) {
    const MountInfo* holding = MountShowing(path, mounts);
    if (!holding)
        return;
    // The folder as its file system has it: the device, and its path from the file system's top.
    const std::string inFileSystem = MovedBelow(path, holding->mountPoint, WithoutTrailingSlash(holding->root));
    AddMountsOfItsFileSystem(inFileSystem, *holding, mounts, seen);
    AddItsLayers(inFileSystem, *holding, mounts, overlays, seen);
    AddOverlaysOfIt(path, *holding, mounts, overlays, seen);
}

}  // namespace

bool IsPathInside(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

void ReadOverlayLayers(MountInfo& mount) {
    LayerFolders folders;
    ReadLayers(mount, folders);
}

Result<std::vector<MountInfo>> ReadMounts(const SystemTree& tree) {
    const Result<const MountsFunctions*> library = MountsLibrary();
    if (!library)
        return library.GetError();
    const MountsFunctions& f = **library;
    const std::string path = tree.Path("/proc/self/mountinfo");
    const std::unique_ptr<libmnt_table, void (*)(libmnt_table*)> table(f.mnt_new_table(), f.mnt_unref_table);
    const std::unique_ptr<libmnt_iter, void (*)(libmnt_iter*)> iter(f.mnt_new_iter(MNT_ITER_FORWARD), f.mnt_free_iter);
    if (!table || !iter)
        return Error("reading", path, ENOMEM);
    // libmount gives a negative errno.
    if (const int parsed = f.mnt_table_parse_file(table.get(), path.c_str()); parsed != 0)
        return Error("reading", path, parsed < 0 ? -parsed : EIO);
    std::vector<MountInfo> mounts;
    libmnt_fs* fs = nullptr;
    LayerFolders layerFolders;
    while (f.mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) {
        MountInfo& m = mounts.emplace_back();
        m.id = f.mnt_fs_get_id(fs);
        m.parentId = f.mnt_fs_get_parent_id(fs);
        const dev_t device = f.mnt_fs_get_devno(fs);
        m.major = major(device);
        m.minor = minor(device);
        m.root = TextOf(f.mnt_fs_get_root(fs));
        m.mountPoint = WithoutTrailingSlash(TextOf(f.mnt_fs_get_target(fs)));
        m.options = TextOf(f.mnt_fs_get_vfs_options(fs));
        m.fsType = TextOf(f.mnt_fs_get_fstype(fs));
        m.source = TextOf(f.mnt_fs_get_source(fs));
        m.superOptions = TextOf(f.mnt_fs_get_fs_options(fs));
        ReadLayers(m, layerFolders);
    }
    return mounts;
}

std::optional<MountInfo> FindMount(const std::string& path, const SystemTree& tree) {
    const Result<std::vector<MountInfo>> mounts = ReadMounts(tree);
    if (!mounts)
        return std::nullopt;
    return FindMount(path, *mounts, tree);
}

std::optional<MountInfo> FindMount(const std::string& path, const std::vector<MountInfo>& mounts,
                                   const SystemTree& tree) {
    if (path.empty() || path[0] != '/')
        return std::nullopt;
    const MountInfo* best = MountShowing(ResolvedPath(path, tree), mounts);
    if (!best)
        return std::nullopt;
    return *best;
}

SeenFolder SeeFolder(const std::string& canonicalPath, const std::vector<MountInfo>& mounts) {
    SeenFolder seen{{canonicalPath}, {}};
    std::vector<const MountInfo*> overlays;
    // Each place found shows the folder through mounts of its own: a layer of an overlay that is
    // itself an overlay or a bind mount, a bind mount of an overlay.
    for (size_t next = 0; next < seen.places.size(); ++next) {
        const std::string place = seen.places[next];  // a copy: the list grows
        AddPlacesInOneStep(place, mounts, overlays, seen);
    }
    return seen;
}

std::vector<std::string> PlacesOfFolder(const std::string& canonicalPath, const std::vector<MountInfo>& mounts) {
    return SeeFolder(canonicalPath, mounts).places;
}

}  // namespace platform
