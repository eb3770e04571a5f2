#pragma once
// One version of a regular file read: from its first byte up to the size its open saw, never
// further (a log that grows while it is read is read as it was when opened), and at the end a look
// at the file that tells what was read and whether the file changed meanwhile, and how. Every
// reader of a file for an archive entry reads through it: the writing thread, the block deflate's
// reader and the workers that make files ahead.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/FileVersion.h"

namespace platform {

// How a file changed while it was read, as the look at its end tells.
enum class ReadChange {
    None,       // steady: the version its open saw, read whole
    Grown,      // read whole up to its size then, and only larger now: what was read is that version
    Cut,        // it ended before that size, or is shorter now
    Rewritten,  // the same size, another write or change time: bytes already read may be old
    Replaced,   // unchanged, but its name now holds another file: what was read is the file it was
    Deleted,    // unchanged, but its name holds nothing now: what was read is the file it was
};

// What one read of a file gave: its version as its open saw it, the bytes read from its first, and
// how it changed meanwhile.
struct FileVersionRead {
    FileVersion opened;
    uint64_t bytesRead = 0;
    ReadChange change = ReadChange::None;

    // What was read is one version the file had: all of it as it was (steady, or its name gone
    // since), or the first `opened.size` bytes of a file that only grew since.
    bool IsOneVersion() const { return change != ReadChange::Cut && change != ReadChange::Rewritten; }
};

// "Grown", "Cut", ... for log lines and test names.
const char* ReadChangeName(ReadChange change);

// Reads the regular file open as `fd` (its owner keeps it open, and `path` and `head` as they are,
// while this is used) as one version: `opened` as its open saw it, `head` the bytes already read
// from its first (a head that reached the end of the file when it was read, `headIsWhole`, is not
// read again).
class FileVersionReader {
public:
    FileVersionReader() = default;
    FileVersionReader(int fd, std::string_view path, const FileVersion& opened, std::string_view head, bool headIsWhole);

    // Up to `size` bytes from where the last read ended; 0 once the version's size is read or the
    // file ended before it (then End tells what was read). Reads at a position: the descriptor's own
    // offset never moves.
    Result<size_t> Read(uint8_t* data, size_t size);
    // From the first byte again (a second pass over the same file).
    void Rewind() { m_read = 0; }
    // The look at the file once it is read: what was read and how it changed. Fails when the
    // system cannot tell the file's state.
    Result<FileVersionRead> End() const;

    // The bytes read read again from the first, as the file holds them now, to `consume` a block
    // at a time (a file that looks grown may have been cut and written anew, larger: only its
    // bytes tell). Fails when a read fails; a file now shorter gives fewer bytes.
    Status ReadAgain(const std::function<void(const uint8_t* data, size_t size)>& consume) const;

    uint64_t BytesRead() const { return m_read; }

private:
    int m_fd = -1;
    std::string_view m_path;
    FileVersion m_opened;
    std::string_view m_head;  // at most m_opened.size bytes
    bool m_headIsWhole = false;
    uint64_t m_read = 0;
    bool m_endMet = false;  // a read found the file's end before the version's size
};

// The look itself: how the file open as `fd` (named `path`) stands now against `opened`, once
// `bytesRead` of its bytes were read (`endMet`: a read found its end before `opened.size`).
Result<FileVersionRead> LookAfterRead(int fd, std::string_view path, const FileVersion& opened, uint64_t bytesRead,
                                      bool endMet);

}  // namespace platform
