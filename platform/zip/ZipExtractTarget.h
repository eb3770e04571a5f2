#pragma once
// Where an extracted entry goes: a path that stays inside the target folder, whose folders are
// made first. The file itself is written through platform::AtomicFile, so that it appears under
// its name only once it is complete.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/core/FileSystem.h"

namespace platform::zip {

// The entry's path relative to the target folder ('/' separators, no empty or "." parts); only
// the last part without keepPath. Throws CZipException unsafeName for an absolute path, a drive
// letter, a ".." part or a NUL byte, and for a name with nothing left.
std::string SafeRelativePath(const std::string& name, bool keepPath);

// The folders made (or found in place) while an archive is extracted, so that each one costs
// its system calls once per archive rather than once per file below it.
class ZipExtractFolders {
public:
    // Creates the folders of relative below root (root itself must exist or is created);
    // throws CZipException fileError, also when a part exists and is not a folder.
    void Create(const std::string& root, const std::string& relative);
    // True when Create(root, relative) has nothing left to make.
    bool Knows(const std::string& root, const std::string& relative) const {
        return m_known.contains(relative.empty() ? root : root + "/" + relative);
    }
    // As Create, looking at every folder of the path again: for a folder entry, which is reported
    // extracted, so its folder must be there even when one made earlier was removed since.
    void CreateAfresh(const std::string& root, const std::string& relative);
    // Forgets every folder: one may have been removed or replaced since (a file of the
    // extraction could not be created), so the next Create looks again.
    void Forget() { m_known.clear(); }

private:
    void Make(const std::string& path);

    std::set<std::string> m_known;
};

// The free space of the target folders, asked of the system once and then counted down by what
// each entry takes; asked again before an entry is refused, and for every large entry, so that
// space freed meanwhile is seen and a refusal always rests on a fresh figure.
class ZipExtractSpace {
public:
    // Throws CZipException fileError naming target when folder's file system has not size
    // bytes free for this user. A folder whose space cannot be asked for is not refused.
    void Claim(const std::string& folder, uint64_t size, const std::string& target);
    void Forget() { m_free.clear(); }

private:
    struct Free {
        uint64_t blocks = 0;     // available to this user
        uint64_t blockSize = 1;
    };
    // From the system; false when it cannot tell.
    static bool Ask(const std::string& folder, Free& free);

    std::map<std::string, Free> m_free;
};

// What an archive's extraction learns once and uses for every entry, until the archive is closed.
struct ZipExtraction {
    ZipExtractFolders folders;
    ZipExtractSpace space;
    std::optional<FileMode> umask;  // read once the first entry without permission bits needs it
};

}  // namespace platform::zip
