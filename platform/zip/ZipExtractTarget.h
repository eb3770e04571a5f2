#pragma once
// Where an extracted entry goes: a path that stays inside the target folder, and a file that
// appears under its name only once it is complete.

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

namespace platform::zip {

// The entry's path relative to the target folder ('/' separators, no empty or "." parts); only
// the last part without keepPath. Throws CZipException unsafeName for an absolute path, a drive
// letter, a ".." part or a NUL byte, and for a name with nothing left.
std::string SafeRelativePath(const std::string& name, bool keepPath);

// Creates the folders of relative below root (root itself must exist or is created); throws
// CZipException fileError, also when a part exists and is not a folder.
void CreateFolders(const std::string& root, const std::string& relative);

// A new file written beside its final name and renamed over it on Commit, so that a failed
// extraction leaves an existing file as it was and no half-written one.
class ZipExtractTarget {
public:
    explicit ZipExtractTarget(const std::string& path);
    ~ZipExtractTarget();  // removes the unfinished file
    ZipExtractTarget(const ZipExtractTarget&) = delete;
    ZipExtractTarget& operator=(const ZipExtractTarget&) = delete;

    void Write(const uint8_t* data, size_t size);
    void Commit(time_t modificationTime, mode_t mode);

private:
    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
};

}  // namespace platform::zip
