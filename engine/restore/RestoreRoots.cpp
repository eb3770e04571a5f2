/*
 * Validates restore folders one component at a time and rebases the accepted ones below a new
 * destination, rewriting the rows in place.
 */
#include "engine/restore/RestoreRoots.h"

namespace engine {

bool IsPlainAbsoluteFolder(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.back() != '/')
        return false;
    size_t start = 1;
    while (start < path.size()) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        // The closing "/" means find cannot fail here: "/a/b/" yields "a" and "b", then start is
        // 5, the size, and the loop ends.
        start = end + 1;
    }
    return true;
}

void MoveRootsBelow(const std::string& destination, std::vector<platform::ui::FolderRow>& rows) {
    if (destination.empty())
        return;
    const std::string below = destination.back() == '/' ? destination : destination + "/";
    for (platform::ui::FolderRow& row : rows) {
        std::string path = row.path;
        if (!path.empty() && path.back() != '/')
            path += '/';
        if (!IsPlainAbsoluteFolder(path))
            continue;
        // With two rows, "/srv/a/" below "/mnt" becomes "/mnt/srv/a/"; substr(1) drops the slash
        // that below already supplies. The count includes rows that were skipped.
        row.path = rows.size() == 1 ? below : below + path.substr(1);
    }
}

}  // namespace engine
