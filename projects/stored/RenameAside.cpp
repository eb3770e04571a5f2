/*
 * Renames something to the first free name of a numbered series and returns the name it got. Both
 * functions share one search and differ only in the rename they hand it, by path or inside a held
 * folder.
 */
#include "projects/stored/RenameAside.h"

#include <cerrno>

#include "platform/core/FileUtil.h"

namespace projects {

namespace {

// Tries `renameTo` with nameFor(0), nameFor(1), ... while the name is taken.
platform::Result<std::string> ToFirstFreeName(const std::function<platform::Status(const std::string&)>& renameTo,
                                              const std::function<std::string(int)>& nameFor) {
    for (int n = 0;; ++n) {
        std::string aside = nameFor(n);
        const platform::Status moved = renameTo(aside);
        if (moved.Ok())
            return aside;
        // Only EEXIST leads to the next number; another failure ends the search at once, and so
        // does a taken name at n = 1000, the 1001st try.
        if (moved.GetError().SystemCode() != EEXIST || n >= 1000)
            return moved.GetError();
    }
}

}  // namespace

platform::Result<std::string> RenameAside(const std::string& path, const std::function<std::string(int)>& nameFor) {
    return ToFirstFreeName([&](const std::string& aside) { return platform::RenamePath(path, aside); }, nameFor);
}

platform::Result<std::string> RenameAsideIn(const platform::HeldFolder& folder, const std::string& name,
                                            const std::function<std::string(int)>& nameFor) {
    // Replace::No matters: the search moves on only when a taken name makes the rename fail.
    return ToFirstFreeName(
        [&](const std::string& aside) { return folder.Rename(name, aside, platform::HeldFolder::Replace::No); }, nameFor);
}

}  // namespace projects
