#pragma once
// Whether a file can be taken as a whole now: it opens for reading, and no other program holds a write
// lock on any part of it (a writer that locks its file is still changing it). Plain opens by other
// programs do not count; Linux has no share modes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileVersion.h"
#include "platform/core/RootFolder.h"
#include "platform/core/UniqueFd.h"

namespace platform {

// The error code of a file that another open file holds a write lock on.
inline constexpr int kHeldByAnother = EBUSY;

// Opens the file only for the test and closes it again. Success: it opened, and nobody holds a write
// lock on it. Otherwise the error says why: SystemCode() kHeldByAnother when another open file holds
// a write lock, else the reason it could not be opened for reading.
Status TestExclusiveOpen(const std::string& path);

// Where OpenExclusiveRead stopped.
enum class ExclusiveReadStep {
    Open,  // it did not open, another open file holds a write lock on it, or it is not a regular file
    Read,  // its first bytes could not be read
};

// How many of a file's first bytes the read test reads.
inline constexpr size_t kExclusiveReadHead = 4096;

// A regular file that passed OpenExclusiveRead, still open with its offset at the first byte, with
// what the system said of it on that open and the bytes the read test read: its reader needs neither
// a second open, nor a second stat, nor to read those bytes again. The bytes are kept in place (no
// allocation for each file): one object serves file after file.
struct ExclusiveReadFile {
    UniqueFd fd;
    uint32_t mode = 0;  // type and permission bits
    uint64_t size = 0;  // when tested: the file may still grow or shrink
    time_t modificationTime = 0;
    uint32_t uid = 0;  // its owner and group
    uint32_t gid = 0;
    FileIdentity identity;  // the file that was opened
    bool throughLink = false;  // reached through a link at its name (one MayFollowLink allows)
    // Its size and times as the open saw them, before its head was read: its reader compares the
    // file's version after its last read with it, to know that what it read is that version.
    FileVersion version;
    std::array<char, kExclusiveReadHead> headBytes;
    size_t headSize = 0;  // fewer than kExclusiveReadHead: the file ended there when tested

    std::string_view Head() const { return {headBytes.data(), headSize}; }
};

// The open test, the regular-file test and one read of up to the file's first kExclusiveReadHead
// bytes, on one open of the file. When all pass, `file` holds the file open for its reader, its offset
// untouched (the test reads at a position), with the bytes read. Else `file` holds no file, and the
// error of the first test that failed is returned with, in `failed`, its step. The open test fails as
// TestExclusiveOpen does; a file that is not a regular one fails with the reason NotRegularFile
// (action "reading").
Status OpenExclusiveRead(const std::string& path, ExclusiveReadFile& file, ExclusiveReadStep* failed);

// A file named in a folder opened before (an OpenedFolder below a RootFolder), rather than by its
// whole path: no link in the path's folders is followed, whatever stands in their place by now.
struct FileInFolder {
    std::shared_ptr<const OpenedFolder> folder;  // null: the file is opened by its path
    std::string name;
};

// OpenExclusiveRead of `at.name` in `at.folder`, `path` naming the file in errors; by `path` when
// `at` has no folder. A folder that could not be opened fails the open with its reason, on `path`.
Status OpenExclusiveRead(const FileInFolder& at, const std::string& path, ExclusiveReadFile& file,
                         ExclusiveReadStep* failed);

// The tests of OpenExclusiveRead that follow the open, made again on a file it passed and left open
// in `file`: the write-lock test, the regular-file test and the head read, as the file is now. A file
// tested a while before it is read, and read past its head, is read at one time: its head and the
// rest from one state of the file, under a lock test of that time. Fails as OpenExclusiveRead does,
// and then `file` holds no file.
Status RetestExclusiveRead(const std::string& path, ExclusiveReadFile& file, ExclusiveReadStep* failed);

}  // namespace platform
