/*
 * Keeps the encoded headers as one logical run of bytes, whose front part lies in a temporary file
 * and whose rest waits in a memory buffer. The count of spilled bytes is the border between the
 * two: a record starting below it is read from the file, any other from the buffer. A spill moves
 * the whole buffer or nothing, so no record straddles the border. Once the file fails, the buffer
 * simply goes on growing, and what was spilled earlier is still read from the file.
 */
#include "platform/zip/ZipDirectorySpool.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/core/Places.h"
#include "platform/core/TempFiles.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipFormat.h"

namespace platform::zip {

namespace {

constexpr size_t kCrcSize = 4;
constexpr size_t kReadPiece = size_t{1} << 20;  // what the close reads back at a time

UniqueFd OpenUnlinkedFile(const std::string& folder) {
    UniqueFd fd(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // Only errors that can mean the file system or kernel does not know O_TMPFILE lead on to a
    // named file; older kernels answer EISDIR. Any other failure, such as a missing folder, goes
    // back as an unset descriptor.
    if (fd || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // a file system without unnamed files: a named one of our temporaries' form, which the
    // sweep of stale temporaries removes should this process die before the unlink
    std::string pattern = TempFilePattern(folder + "/archive-directory");
    fd.Reset(mkostemp(pattern.data(), O_CLOEXEC));
    if (fd && unlink(pattern.c_str()) != 0)
        fd.Reset();
    return fd;
}

}  // namespace

// A threshold of 0 becomes 1, which spills after each entry, since a record has at least the 4
// bytes of its CRC-32.
ZipDirectorySpool::ZipDirectorySpool(size_t threshold) : m_threshold(std::max<size_t>(threshold, 1)) {}

void ZipDirectorySpool::Append(ZipEntryRecord record) {
    const uint64_t offset = End();
    m_offsets.push_back(offset);
    try {
        ByteWriter(m_buffer).U32(record.contentCrc);
        m_buffer += BuildCentralHeader(record);
    } catch (...) {
        // A header that cannot be built leaves the spool as it was. With 600 bytes spilled and an
        // offset of 1000, the buffer is cut back to 400 bytes, which also removes a CRC-32 already
        // written.
        m_offsets.pop_back();
        m_buffer.resize(static_cast<size_t>(offset - m_spilled));
        throw;
    }
    // The record is moved only now, after the header was encoded from it.
    m_last = std::move(record);
    if (m_buffer.size() >= m_threshold && !m_memoryOnly)
        Spill();
}

void ZipDirectorySpool::Spill() {
    if (!m_file && !OpenFile())
        return;
    size_t done = 0;
    while (done < m_buffer.size()) {
        // Writing at an explicit position lets a spill after DropLast overwrite the dropped
        // record's bytes in the file.
        const ssize_t n = pwrite(m_file.Get(), m_buffer.data() + done, m_buffer.size() - done,
                                 static_cast<off_t>(m_spilled + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the message.
            if (n == 0)
                errno = ENOSPC;
            // what was written before stays valid; the rest, and all that follows, stays here
            m_spillError = Error::FromErrno("writing the archive's directory to a temporary file in", m_fileFolder);
            m_memoryOnly = true;
            return;
        }
        done += static_cast<size_t>(n);
    }
    // The border moves only after the whole buffer is written. Until then the buffer still holds
    // every byte, so a write that fails halfway loses nothing.
    m_spilled += m_buffer.size();
    m_buffer.clear();
}

bool ZipDirectorySpool::OpenFile() {
    std::vector<std::string> folders{TempFolder()};
    if (!m_folder.empty() && m_folder != folders[0])
        folders.insert(folders.begin(), m_folder);
    for (const std::string& folder : folders) {
        m_file = OpenUnlinkedFile(folder);
        if (m_file) {
            m_fileFolder = folder;
            m_spillError = {};
            return true;
        }
        // The first folder's error is kept, as that is the preferred one; a later folder that
        // works clears it.
        if (!m_spillError.IsSet())
            m_spillError = Error::FromErrno("creating a temporary file in", folder);
    }
    m_memoryOnly = true;
    return false;
}

void ZipDirectorySpool::ReadFile(uint64_t offset, char* into, size_t size) const {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(m_file.Get(), into + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;  // the file is shorter than what was written to it
            throw CZipException(CZipException::fileError,
                                Error::FromErrno("reading the archive's directory back from a temporary file in",
                                                 m_fileFolder));
        }
        done += static_cast<size_t>(n);
    }
}

ZipEntryRecord ZipDirectorySpool::Entry(uint64_t index) const {
    // After DropLast there is no kept record, so the entry that is now last is read back like the
    // others.
    if (index + 1 == Count() && m_last)
        return *m_last;
    const uint64_t from = m_offsets[index];
    const size_t size = static_cast<size_t>(RecordEnd(index) - from);
    std::string read;
    std::string_view bytes;
    if (from >= m_spilled) {
        bytes = std::string_view(m_buffer).substr(static_cast<size_t>(from - m_spilled), size);
    } else {
        read.resize(size);
        ReadFile(from, read.data(), size);
        bytes = read;
    }
    ByteReader crc(bytes.substr(0, kCrcSize));
    ZipEntryRecord e = ParseCentralHeader(bytes.substr(kCrcSize));
    e.contentCrc = crc.U32();
    e.name = e.rawName;  // written as given: a '\' in it is no separator here
    return e;
}

// When the last record is in the file, only the border moves back; the file keeps its length.
void ZipDirectorySpool::DropLast() {
    const uint64_t offset = m_offsets.back();
    m_offsets.pop_back();
    m_last.reset();
    if (offset >= m_spilled)
        m_buffer.resize(static_cast<size_t>(offset - m_spilled));
    else
        m_spilled = offset;  // the buffer is empty: the header lay wholly in the file
}

void ZipDirectorySpool::ForEachHeader(const std::function<bool(uint64_t, std::string_view)>& visit) const {
    std::string piece;
    uint64_t pieceStart = 0;
    for (uint64_t i = 0; i < Count(); ++i) {
        const uint64_t from = m_offsets[i];
        const uint64_t to = RecordEnd(i);
        std::string_view bytes;
        if (from >= m_spilled) {
            bytes = std::string_view(m_buffer).substr(static_cast<size_t>(from - m_spilled),
                                                      static_cast<size_t>(to - from));
        } else {
            // The piece starts empty, so the first spilled record loads it. A record at 1,048,400
            // that is 300 bytes long ends past a first piece of 1,048,576 bytes, so a new piece is
            // read from 1,048,400 on.
            if (from < pieceStart || to > pieceStart + piece.size()) {
                pieceStart = from;
                // A piece is never shorter than the record it starts with, however long that is,
                // and never reaches past the spilled bytes.
                piece.resize(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(kReadPiece, to - from),
                                                                    m_spilled - from)));
                ReadFile(pieceStart, piece.data(), piece.size());
            }
            bytes = std::string_view(piece).substr(static_cast<size_t>(from - pieceStart),
                                                   static_cast<size_t>(to - from));
        }
        // The CRC-32 in front is the spool's own and is left out. The view is good only during the
        // call, as the next piece overwrites it.
        if (!visit(i, bytes.substr(kCrcSize)))
            return;
    }
}

}  // namespace platform::zip
