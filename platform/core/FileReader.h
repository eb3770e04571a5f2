#pragma once
// Reads a regular file from its start in blocks. Anything else put in the file's place (a FIFO, a
// device) is refused instead of waited on.

#include <cstddef>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

namespace platform {

class FileReader {
public:
    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // False (GetError() says why) when the path is not a regular file that can be opened for reading.
    bool Open(const std::string& path);
    // The number of bytes read (0 at the end of the file); -1 on a read error (GetError() says why).
    long Read(void* buffer, size_t size);
    void Close() { m_fd.Reset(); }
    const Error& GetError() const { return m_error; }

private:
    UniqueFd m_fd;
    std::string m_path;
    Error m_error;
};

}  // namespace platform
