#pragma once
// A folder of another user's ("hers", nobody's) in one of the super user's ("his"), and his move,
// done when her process asks for it (ActWhenAsked): her folder moved away to "moved" beside it, and
// her right to search his folder taken, so that no path through it can be looked at by her.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/ActWhenAsked.h"
#include "tests/support/OtherUser.h"

namespace testsupport {

struct HersBelowHis {
    // Made in `dir` (which everybody may then search).
    explicit HersBelowHis(const std::string& dir)
        : his(dir + "/his"), hers(his + "/hers"), moved(his + "/moved"), move([this] {
              std::filesystem::rename(hers, moved);
              std::filesystem::permissions(his, std::filesystem::perms::owner_all);
          }) {
        ready = chmod(dir.c_str(), 0755) == 0 && std::filesystem::create_directories(hers) &&
                chown(hers.c_str(), kNobody, kNobody) == 0;
    }

    const std::string his;
    const std::string hers;
    const std::string moved;
    ActWhenAsked move;
    bool ready = false;
};

}  // namespace testsupport
