#pragma once
// An open file read and written in place at given offsets (the logs, the error counter, Pwd.dat).
// Every operation retries interrupted calls and returns false (or -1) on failure, with the reason in
// GetError(); the descriptor is closed with the object.

#include <cstdint>
#include <memory>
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
    // The same for the file `name` in the folder open on `folder` (a folder held from when it was
    // checked: HeldFolder), opened relative to it, never through the folder's path; `path` names it
    // in errors. The file holds the folder for ReopenIfReplaced.
    bool OpenIn(std::shared_ptr<const UniqueFd> folder, const std::string& name, const std::string& path, Access access,
                Create create = Create::No, FileMode createMode = 0666, Target target = Target::Any);
    // Read and write, created (0666 less the umask) when missing, never truncated.
    bool OpenReadWrite(const std::string& path) { return Open(path, Access::ReadWrite, Create::IfMissing); }
    bool OpenReadOnly(const std::string& path) { return Open(path, Access::ReadOnly); }
    void Close() { m_fd.Reset(); }
    bool IsOpen() const { return m_fd.IsOpen(); }
    // Files are replaced by rename (a log's size cut): a descriptor of the old file would write into
    // nothing. Reopens as the first open made and checked the file (in the folder it was opened in,
    // by its name there, when it was opened with OpenIn), when its name now holds another file;
    // false when it cannot.
    bool ReopenIfReplaced();
    // True when `path` still names the open file (not replaced by rename, not removed).
    bool NamesThisFile(const std::string& path) const;
    // The same for the name it was opened at: by its name in the folder it was opened in (OpenIn),
    // never through that folder's path, else by its path.
    bool StillAtItsName() const;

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
    bool OpenAt(std::shared_ptr<const UniqueFd> folder, const std::string& name, const std::string& path, Access access,
                Create create, FileMode createMode, Target target);

    UniqueFd m_fd;
    std::shared_ptr<const UniqueFd> m_folder;  // the folder it was opened in (OpenIn), else none
    std::string m_name;                        // its name there
    std::string m_path;
    Access m_access = Access::ReadOnly;
    FileMode m_createMode = 0666;
    Target m_target = Target::Any;
    mutable Error m_error;  // the reason of the last failure, also of a read
};

}  // namespace platform
