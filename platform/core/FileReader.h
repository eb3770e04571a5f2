#pragma once
// Reads a regular file from its start in blocks, or at given offsets. Anything else put in the file's
// place (a FIFO, a device) is refused instead of waited on.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

namespace platform {

class FileReader {
public:
    static constexpr uint64_t kNoLimit = UINT64_MAX;

    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // False (GetError() says why) when the path is not a regular file that can be opened for reading,
    // or when it is larger than `sizeLimit` bytes ("larger than N bytes"). A damaged or hostile file
    // could otherwise fill the memory of a reader that keeps what it reads.
    bool Open(const std::string& path, uint64_t sizeLimit = kNoLimit);
    // The same for the file `name` in the folder open on `folder` (a folder held since it was
    // checked: HeldFolder), opened relative to it; `path` names it in errors.
    bool OpenIn(const UniqueFd& folder, const std::string& name, const std::string& path,
                uint64_t sizeLimit = kNoLimit);
    // The number of bytes read (0 at the end of the file); -1 on a read error (GetError() says why).
    // The size found at the opening does not bind a file that grows: a read that would take the
    // bytes read past the limit fails as too large.
    long Read(void* buffer, size_t size);
    // As Read, from `offset` on, without moving the position Read reads from; bytes past the limit
    // fail as too large.
    long ReadAt(uint64_t offset, void* buffer, size_t size);
    // The file's size when it was opened.
    uint64_t OpenedSize() const { return m_openedSize; }
    // The open descriptor (-1 when none), for a library that reads the file by a name of its own:
    // "/proc/self/fd/N" names the file that was checked, whatever is put at its path since.
    int Descriptor() const { return m_fd.Get(); }
    void Close() { m_fd.Reset(); }
    const Error& GetError() const { return m_error; }

private:
    bool Opened(UniqueFd fd, const std::string& path, uint64_t sizeLimit);
    long Fail(Error error);
    Error TooLarge() const;

    UniqueFd m_fd;
    std::string m_path;
    Error m_error;
    uint64_t m_sizeLimit = kNoLimit;
    uint64_t m_openedSize = 0;
    uint64_t m_position = 0;
};

}  // namespace platform
