#pragma once
// A folder whose whole path is longer than the system looks up in one call (PATH_MAX), made below
// `top` one part at a time, each made and opened in the one above it.

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "platform/core/UniqueFd.h"

namespace testsupport {

struct DeepFolder {
    std::string path;         // its whole path, longer than PATH_MAX
    platform::UniqueFd held;  // open on it
};

inline DeepFolder MakeDeepFolder(const std::string& top) {
    const std::string part(200, 'p');
    DeepFolder deep{top, platform::UniqueFd(open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
    while (deep.held && deep.path.size() <= PATH_MAX) {
        if (mkdirat(deep.held.Get(), part.c_str(), 0755) != 0)
            return {};
        deep.held = platform::UniqueFd(openat(deep.held.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        deep.path += "/" + part;
    }
    return deep;
}

}  // namespace testsupport
