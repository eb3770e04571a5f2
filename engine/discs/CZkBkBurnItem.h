#pragma once
// One part of a backup's archive waiting to be burned, and the rule that decides whether the disc
// it goes on is closed after the burn.

#include <cstdint>
#include <string>
#include <vector>

struct CZkBkBurnItem {
    std::string path;  // the part's temporary path
    std::string name;  // the part's final path; its name and extension name the file on the disc
};

namespace engine {

// The sizes of the parts added up; a part that is missing counts nothing.
uint64_t SumOfPartSizes(const std::vector<CZkBkBurnItem>& parts);

// Whether the disc is closed after burning a last batch of `batchBytes` on a disc with
// `freeSpace` bytes free: when 10 MB (10485760 bytes) or less would stay free, since so little
// room is of no use to a later session.
bool ShouldFinalizeDisc(int64_t freeSpace, uint64_t batchBytes);

}  // namespace engine
