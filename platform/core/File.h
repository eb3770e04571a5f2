#pragma once
// An open file read and written in place at given offsets (the logs, the error counter, Pwd.dat).
// Every operation retries interrupted calls and returns false (or -1) on failure, with the reason in
// GetError(); the descriptor is closed with the object.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/UniqueFd.h"

namespace platform {

class File {
public:
    enum class Access { ReadOnly, ReadWrite };
    enum class Create {
        No,           // a missing file is a failure (ENOENT)
        IfMissing,    // a missing file is made empty with the given mode; an existing one is kept whole
    };
    enum class Target {
        Any,
        // Never through a link (a dangling one would have its target made), never waiting on a
        // FIFO, and anything but a regular file refused: for files an attacker could swap.
        RegularFileOnly,
        // As RegularFileOnly, and this user's own: for the program's own files that it keeps
        // writing (a log), where another user's file would receive what the program writes.
        OwnRegularFile,
    };

    File() = default;
    File(File&&) = default;
    File& operator=(File&&) = default;

    bool Open(const std::string& path, Access access, Create create = Create::No, FileMode createMode = 0666,
              Target target = Target::Any);
    // Read and write, created (0666 less the umask) when missing, never truncated.
    bool OpenReadWrite(const std::string& path) { return Open(path, Access::ReadWrite, Create::IfMissing); }
    bool OpenReadOnly(const std::string& path) { return Open(path, Access::ReadOnly); }
    void Close() { m_fd.Reset(); }
    bool IsOpen() const { return m_fd.IsOpen(); }
    // Files are replaced by rename (a log's size cut): a descriptor of the old file would write into
    // nothing. Reopens read and write, as the first open made and checked the file, when the path
    // now names another file; false when it cannot.
    bool ReopenIfReplaced(const std::string& path);
    // True when `path` still names the open file (not replaced by rename, not removed).
    bool NamesThisFile(const std::string& path) const;

    // -1 when the length cannot be read.
    int64_t Length() const;
    bool WriteAt(int64_t offset, std::string_view data);
    // Bytes read (fewer at the end of the file), -1 on failure.
    int64_t ReadAt(int64_t offset, char* buffer, size_t size) const;
    // The whole content; false (and `content` empty) when it could not be read to its end.
    bool ReadAll(std::string& content) const;
    bool SetLength(int64_t length);
    bool Sync();

    const Error& GetError() const { return m_error; }

private:
    bool Fail(const char* action) const;

    UniqueFd m_fd;
    std::string m_path;
    FileMode m_createMode = 0666;
    Target m_target = Target::Any;
    mutable Error m_error;  // the reason of the last failure, also of a read
};

}  // namespace platform
