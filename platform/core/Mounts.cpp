#include "platform/core/Mounts.h"

#include "platform/core/MountsLibrary.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/sysmacros.h>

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

// The folders an overlay mount shows as one, each an absolute path: its lower folders and its upper
// one, from its options as mountinfo lists them ("lowerdir=/a:/b", where "\\:" is a colon inside a
// name, "upperdir=/u"). None for any other mount. Whoever could mount it named them.
std::vector<std::string> OverlayLayers(const MountInfo& mount) {
    std::vector<std::string> layers;
    if (mount.fsType != "overlay")
        return layers;
    const auto addLayers = [&layers](std::string_view value) {
        std::string layer;
        for (size_t at = 0; at <= value.size(); ++at) {
            if (at < value.size() && value[at] == '\\' && at + 1 < value.size()) {
                layer += value[++at];
                continue;
            }
            if (at < value.size() && value[at] != ':') {
                layer += value[at];
                continue;
            }
            if (layer.starts_with('/'))
                layers.push_back(WithoutTrailingSlash(layer));
            layer.clear();
        }
    };
    std::string_view options = mount.superOptions;
    while (!options.empty()) {
        const size_t comma = std::min(options.find(','), options.size());
        const std::string_view option = options.substr(0, comma);
        options.remove_prefix(std::min(comma + 1, options.size()));
        const size_t equals = option.find('=');
        const std::string_view key = option.substr(0, std::min(equals, option.size()));
        if (equals != std::string_view::npos && (key.starts_with("lowerdir") || key.starts_with("upperdir") ||
                                                 key.starts_with("datadir")))
            addLayers(option.substr(equals + 1));
    }
    return layers;
}

}  // namespace

bool IsPathInside(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

std::vector<MountInfo> ReadMounts(const SystemTree& tree) {
    std::vector<MountInfo> mounts;
    const Result<const MountsFunctions*> library = MountsLibrary();
    if (!library)
        return mounts;
    const MountsFunctions& f = **library;
    const std::unique_ptr<libmnt_table, void (*)(libmnt_table*)> table(f.mnt_new_table(), f.mnt_unref_table);
    const std::unique_ptr<libmnt_iter, void (*)(libmnt_iter*)> iter(f.mnt_new_iter(MNT_ITER_FORWARD), f.mnt_free_iter);
    if (!table || !iter || f.mnt_table_parse_file(table.get(), tree.Path("/proc/self/mountinfo").c_str()) != 0)
        return mounts;
    libmnt_fs* fs = nullptr;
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
    }
    return mounts;
}

std::optional<MountInfo> FindMount(const std::string& path, const SystemTree& tree) {
    return FindMount(path, ReadMounts(tree), tree);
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

std::vector<std::string> PlacesOfFolder(const std::string& canonicalPath, const std::vector<MountInfo>& mounts) {
    std::vector<std::string> places{canonicalPath};
    const MountInfo* holding = MountShowing(canonicalPath, mounts);
    if (!holding)
        return places;
    // The folder as its file system has it: the device, and its path from the file system's top.
    const std::string inFileSystem = MovedBelow(canonicalPath, holding->mountPoint, WithoutTrailingSlash(holding->root));
    for (const MountInfo& m : mounts) {
        const std::string root = WithoutTrailingSlash(m.root);
        if (&m == holding || m.major != holding->major || m.minor != holding->minor || root.empty() ||
            !IsPathInside(inFileSystem, root))
            continue;
        std::string place = MovedBelow(inFileSystem, root, m.mountPoint);
        // A place that another mount covers shows that mount's files, not this folder.
        if (MountShowing(place, mounts) == &m && std::find(places.begin(), places.end(), place) == places.end())
            places.push_back(std::move(place));
    }
    // A folder shown through an overlay is also the folder of each of its layers, at the same
    // place below the layer's top.
    for (const std::string& layer : OverlayLayers(*holding)) {
        std::string place = MovedBelow(inFileSystem, "/", layer);
        if (std::find(places.begin(), places.end(), place) == places.end())
            places.push_back(std::move(place));
    }
    return places;
}

}  // namespace platform
