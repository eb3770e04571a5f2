#pragma once
// Reads a regular file from its start in blocks. Anything else put in the file's place (a FIFO, a
// device) is refused instead of waited on.

#include <cstddef>
#include <string>

namespace platform {

class FileReader {
public:
    FileReader() = default;
    ~FileReader() { Close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // False (Error() says why) when the path is not a regular file that can be opened for reading.
    bool Open(const std::string& path);
    // The number of bytes read (0 at the end of the file); -1 on a read error (Error() says why).
    long Read(void* buffer, size_t size);
    void Close();
    const std::string& Error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_error;
};

}  // namespace platform
