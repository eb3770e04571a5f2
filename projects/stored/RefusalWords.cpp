#include "projects/stored/RefusalWords.h"

namespace projects {

platform::Status RefusedValue(std::string_view what, std::string_view problem) {
    return platform::Error("", "", std::string(what) + " " + std::string(problem));
}

// Built by appending: `"\"" + std::string(text) + "\""` made GCC 12 at -O3 warn of overlapping
// copies inside libstdc++ (-Wrestrict), a false positive that failed the Release build.
std::string QuotedValue(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string FolderWithSlash(std::string_view path) {
    std::string folder(path);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace projects
