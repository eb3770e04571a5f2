#include "platform/core/NamingShares.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>

namespace platform {

NamedFolder NamedFolder::ByPathOf(std::string_view file) {
    NamedFolder folder;
    folder.path = file.substr(0, file.rfind('/') + 1);
    return folder;
}

namespace {

// The groups of one batch that may be one folder reached at two places (a FUSE mirror of a folder
// has a device and inodes of its own) merged where a name was given in both: but for groups whose
// folders are known to be two (the same device, another inode), whose files keep their groups.
class NameSharers {
public:
    NameSharers(const std::vector<std::vector<size_t>>& byFolder, const std::vector<NamedFolder>& folders)
        : m_root(byFolder.size()), m_folders(byFolder.size()) {
        for (size_t g = 0; g < byFolder.size(); ++g) {
            m_root[g] = g;
            m_folders[g] = &folders[byFolder[g].front()];
        }
    }

    // The name given in the group: merged with the groups it was given in before, unless those
    // and this one are known to be other folders (all on one device, by their inodes).
    void Given(std::string_view name, size_t group) {
        Sharers& sharers = m_byName[name];
        const NamedFolder& folder = *m_folders[group];
        const bool byIdentity = folder.told == NamedFolder::Told::byIdentity;
        if (sharers.groups.empty()) {
            sharers.groups.push_back(group);
            sharers.oneDevice = byIdentity;
            sharers.device = folder.device;
            return;
        }
        if (sharers.groups.back() == group)
            return;
        if (sharers.oneDevice && byIdentity && folder.device == sharers.device) {
            sharers.groups.push_back(group);
            return;
        }
        for (const size_t other : sharers.groups)
            m_root[Root(other)] = Root(group);
        sharers.groups = {group};
        sharers.oneDevice = false;
    }

    size_t Root(size_t group) {
        while (m_root[group] != group)
            group = m_root[group] = m_root[m_root[group]];
        return group;
    }

private:
    // The groups a name was given in: folders on one device told apart by their inodes
    // (`oneDevice`), or one of those merged.
    struct Sharers {
        std::vector<size_t> groups;
        bool oneDevice = false;
        uint64_t device = 0;
    };
    std::vector<size_t> m_root;                  // by group: the group it was merged into
    std::vector<const NamedFolder*> m_folders;   // by group: its folder
    std::unordered_map<std::string_view, Sharers> m_byName;
};

}  // namespace

std::vector<std::vector<size_t>> GroupByFolder(const std::vector<NamedFolder>& folders,
                                               const std::vector<std::string_view>& names) {
    std::vector<std::vector<size_t>> byFolder;
    std::vector<size_t> groupOfFile(folders.size());
    std::map<NamedFolder, size_t> groupOf;
    for (size_t i = 0; i < folders.size(); ++i) {
        const auto [known, added] = groupOf.try_emplace(folders[i], byFolder.size());
        if (added)
            byFolder.emplace_back();
        byFolder[known->second].push_back(i);
        groupOfFile[i] = known->second;
    }
    if (names.size() != folders.size())
        return byFolder;
    NameSharers sharers(byFolder, folders);
    for (size_t i = 0; i < folders.size(); ++i)
        sharers.Given(names[i], groupOfFile[i]);
    std::vector<std::vector<size_t>> merged;
    std::vector<size_t> mergedAt(byFolder.size(), SIZE_MAX);
    for (size_t i = 0; i < folders.size(); ++i) {
        size_t& at = mergedAt[sharers.Root(groupOfFile[i])];
        if (at == SIZE_MAX) {
            at = merged.size();
            merged.emplace_back();
        }
        merged[at].push_back(i);
    }
    return merged;
}

size_t SharesFor(bool replacing, size_t files, size_t folders, size_t namingShares) {
    return !replacing || files < kFilesToShare ? 1 : std::min(namingShares, folders);
}

std::vector<std::vector<size_t>> SplitIntoShares(const std::vector<std::vector<size_t>>& byFolder, size_t files,
                                                 size_t shares) {
    shares = std::max<size_t>(shares, 1);
    std::vector<std::vector<size_t>> shared(shares);
    const size_t each = (files + shares - 1) / shares;
    size_t filling = 0;
    for (const std::vector<size_t>& group : byFolder) {
        if (filling + 1 < shares && shared[filling].size() >= each)
            ++filling;
        shared[filling].insert(shared[filling].end(), group.begin(), group.end());
    }
    return shared;
}

}  // namespace platform
