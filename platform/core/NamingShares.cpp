#include "platform/core/NamingShares.h"

#include <algorithm>
#include <map>

namespace platform {

NamedFolder NamedFolder::ByPathOf(std::string_view file) {
    NamedFolder folder;
    folder.path = file.substr(0, file.rfind('/') + 1);
    return folder;
}

std::vector<std::vector<size_t>> GroupByFolder(const std::vector<NamedFolder>& folders) {
    std::vector<std::vector<size_t>> byFolder;
    std::map<NamedFolder, size_t> groupOf;
    for (size_t i = 0; i < folders.size(); ++i) {
        const auto [known, added] = groupOf.try_emplace(folders[i], byFolder.size());
        if (added)
            byFolder.emplace_back();
        byFolder[known->second].push_back(i);
    }
    return byFolder;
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
