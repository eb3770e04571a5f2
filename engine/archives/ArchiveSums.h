#pragma once
// What the archive properties add up: the bytes an archive takes on disk (its split volumes
// included), the sizes of its entries, and a project group's totals. All sums are 64-bit: archives
// and their contents pass 4 GiB. Any thread; nothing here touches a window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBkArchiveRecord;
class CBkProjectArchives;

namespace engine {

// True for the name of a split archive's volume (".z01" ... ".z100" ...): a part of the archive
// of the same name with ".zip", never an archive of its own.
bool IsSplitVolume(const std::string& path);

// The group's archives, oldest first, without the split volumes a scan of its folders lists beside
// them: each archive once, as a person sees it.
std::vector<std::shared_ptr<CBkArchiveRecord>> WholeArchives(const CBkProjectArchives& group);

// The archive file plus every split volume beside it (".z01", ".z02" ... as long as they follow
// one another); 0 for a missing archive.
uint64_t ArchiveBytesOnDisk(const std::string& path);

struct ArchiveContents {
    uint64_t unpacked = 0;    // the entries' uncompressed sizes
    uint64_t compressed = 0;  // the entries' compressed sizes
    uint64_t entries = 0;     // the archive's entry count (0 when it could not be opened)
    uint64_t walked = 0;      // entries looked at so far
    uint64_t folders = 0;     // folder entries among those looked at ("name/"): no files

    // The files among the entries looked at so far (all of them once the walk is done).
    uint64_t Files() const { return walked - folders; }

    // The compressed sum as a percentage of the uncompressed one; 100 while nothing is unpacked.
    int Ratio() const;
};

// Called with the sums so far after each entry; false stops the walk. The final sums are returned
// whether or not the walk was stopped.
using ContentsProgress = std::function<bool(const ArchiveContents&)>;

// Reads the archive's central directory (all its volumes) and adds up its entries. A missing
// archive, or one that is no archive, counts as empty; an entry whose header cannot be read is
// skipped.
ArchiveContents SumArchiveContents(const std::string& path, const ContentsProgress& progress = {});

// What an archive's "Contiene:" says: "%d Files" of its files, and its folder entries apart
// ("7 Files, 3 carpeta(s)") when it has any.
std::string ContentsText(uint64_t files, uint64_t folders);

struct GroupSums {
    uint64_t size = 0;  // bytes on disk of every archive, volumes included
    uint64_t count = 0;
    uint64_t unsavedSize = 0;
    uint64_t unsavedCount = 0;
};

// Adds up the archives on disk; `keepGoing`, when given, is asked before each one (false stops).
GroupSums SumArchives(const std::vector<std::shared_ptr<CBkArchiveRecord>>& archives,
                      const std::function<bool(const GroupSums&)>& keepGoing = {});

}  // namespace engine
