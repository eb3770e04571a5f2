#pragma once
// Reads the items directly in one folder, with what a backup needs to know of each: whether it is a
// folder, and for a file its size, last-write time and mode. A link to a file reports the file it
// points to; a link to a folder reports a folder and is marked as a link, so that a walk can refuse to
// follow it. "." and ".." are not reported.

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "platform/core/Error.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/UniqueFd.h"

namespace platform {

struct DirectoryItem {
    enum class Kind {
        File,       // a regular file, or a link to one
        Directory,  // a folder, or a link to one (see isLink)
        Other,      // a FIFO, socket or device, or a link that leads nowhere (or round in a loop)
        Unknown,    // it is there, but could not be queried (see error)
    };
    std::string name;
    Kind kind = Kind::Unknown;
    bool isLink = false;
    uint64_t size = 0;
    int64_t mtimeSeconds = 0;     // UTC seconds since 1970
    uint32_t mtimeNanoseconds = 0;
    mode_t mode = 0;
    FileIdentity identity;  // of what the item names (the link's target for a link); with Detail::Full only
    int error = 0;  // errno of a failed query (Unknown only)
    // The owner of what the item names (the link's target for a link), and of the link itself;
    // with Detail::Full only.
    uint32_t owner = 0;
    uint32_t linkOwner = 0;
};

class DirectoryReader {
public:
    DirectoryReader() = default;
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // What Next tells of each item.
    enum class Detail {
        Full,      // everything in DirectoryItem
        KindOnly,  // only the kind (and isLink): a regular file is not queried when the folder says what it is
    };

    // False (GetError() says why) when the folder cannot be listed.
    bool Open(const std::string& dir, Detail detail = Detail::Full);
    // Lists a folder already open (a walk that opens each folder relative to its parent); `dir`
    // names it in errors. The reader takes the descriptor.
    bool Open(UniqueFd folder, const std::string& dir, Detail detail = Detail::Full);
    // The next item; false at the end of the folder or when reading it failed (GetError() is set then).
    bool Next(DirectoryItem& item);
    void Close();
    const Error& GetError() const { return m_error; }

private:
    void Query(int dirFd, unsigned char type, DirectoryItem& item) const;

    void* m_dir = nullptr;  // DIR*
    Detail m_detail = Detail::Full;
    std::string m_path;
    Error m_error;
};

}  // namespace platform
