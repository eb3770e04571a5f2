#include "projects/stored/RenameAside.h"

#include <cerrno>

#include "platform/core/FileUtil.h"

namespace projects {

platform::Result<std::string> RenameAside(const std::string& path, const std::function<std::string(int)>& nameFor) {
    for (int n = 0;; ++n) {
        std::string aside = nameFor(n);
        const platform::Status moved = platform::RenamePath(path, aside);
        if (moved.Ok())
            return aside;
        if (moved.GetError().SystemCode() != EEXIST || n >= 1000)
            return moved.GetError();
    }
}

}  // namespace projects
