/*
 * Writes an archive to one file through a memory buffer, and reads one back by offset. In the
 * sink, m_flushed divides the data: what lies before it has been written to the descriptor, what
 * follows is still in m_buffer, and patches and cuts act on whichever side they touch. m_behind
 * marks how far write-back has been requested. Close is the ending that puts the data on the disk
 * and throws on failure; Abandon, also run by the destructor, returns its error instead. The
 * source accepts regular files and stamps them when opened, so that a later change can be noticed.
 */
#include "platform/zip/ZipSingleFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Flush.h"
#include "platform/core/Thread.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipTestHooks.h"

namespace platform::zip {

namespace {

constexpr size_t kWriteBuffer = 1 << 20;

// The part of the file flushed behind at a time.
constexpr uint64_t kFlushBehindStep = 8 << 20;

// The default argument is evaluated at the call, so errno must still be that of the failed
// operation: do nothing in between that could change it.
[[noreturn]] void FailSingleFile(const char* action, const std::string& path, int error = errno) {
    throw CZipException(CZipException::fileError, Error(action, path, error));
}

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. The offset is
// explicit, and the descriptor's own position plays no part.
void WriteAll(int fd, const uint8_t* data, size_t size, uint64_t offset, const std::string& path) {
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FailSingleFile("writing", path);
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

}  // namespace

ZipSingleFileSink::ZipSingleFileSink(const std::string& path) : m_path(path) {
    m_fd.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));  // the user's files: theirs alone
    if (!m_fd)
        FailSingleFile("creating", path);
    // Write never lets the buffer exceed this size, so it does not reallocate while filling.
    m_buffer.reserve(kWriteBuffer);
}

ZipSingleFileSink::~ZipSingleFileSink() { (void)Abandon(); }

void ZipSingleFileSink::Write(const uint8_t* data, size_t size) {
    // With 900 KiB held, a piece of 200 KiB would pass 1 MiB: the buffer is flushed and the piece
    // starts a new one. A piece of 1 MiB or more then goes straight to the file, after the flush
    // so that the order is kept.
    if (m_buffer.size() + size > kWriteBuffer) {
        Flush();
        if (size >= kWriteBuffer) {
            Thread::CheckpointCurrent();
            WriteAll(m_fd.Get(), data, size, m_flushed, m_path);
            m_flushed += size;
            FlushBehindSoFar();
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

void ZipSingleFileSink::Flush() {
    if (m_buffer.empty())
        return;
    Thread::CheckpointCurrent();
    WriteAll(m_fd.Get(), m_buffer.data(), m_buffer.size(), m_flushed, m_path);
    // Moved on only after the whole write succeeded: if WriteAll throws, a later Flush writes the
    // same bytes at the same offset.
    m_flushed += m_buffer.size();
    m_buffer.clear();
    FlushBehindSoFar();
}

void ZipSingleFileSink::FlushBehindSoFar() {
    // Requests go out in steps of at least 8 MiB: with m_behind at 8 MiB, the next waits until
    // m_flushed reaches 16 MiB.
    if (m_flushed >= m_behind + kFlushBehindStep)
        RequestFlushBehind();
}

void ZipSingleFileSink::FlushBehind() {
    Flush();
    if (m_flushed > m_behind)
        RequestFlushBehind();
}

void ZipSingleFileSink::RequestFlushBehind() {
    // Made at the first request, so a small file may have none when Close looks for it.
    if (!m_flushBehind)
        m_flushBehind = std::make_unique<platform::FlushBehind>(m_fd, m_path);
    m_flushBehind->Request();
    m_behind = m_flushed;
}

void ZipSingleFileSink::PatchAt(uint64_t position, const uint8_t* data, size_t size) {
    if (position + size > Position())
        throw CZipException(CZipException::generic, "retoque más allá del final de " + m_path);
    // The end was checked above, so a patch that starts in the buffer also lies wholly within it.
    if (position >= m_flushed) {  // a small entry's header is usually still in the buffer
        std::copy(data, data + size, m_buffer.begin() + static_cast<ptrdiff_t>(position - m_flushed));
        return;
    }
    // A patch may start in the file and end in the buffer: with m_flushed at 1000, 20 bytes at 990
    // reach 1010. Unless the buffer is written first, its old bytes would later overwrite the
    // patch's last 10.
    Flush();
    WriteAll(m_fd.Get(), data, size, position, m_path);
}

void ZipSingleFileSink::TruncateTo(uint64_t position) {
    if (position > Position())
        throw CZipException(CZipException::generic, "recorte más allá del final de " + m_path);
    if (position >= m_flushed) {  // a small entry taken back is usually still in the buffer
        m_buffer.resize(static_cast<size_t>(position - m_flushed));
        return;
    }
    // Empties the buffer, whose bytes all lie beyond the cut; left there, they would be appended
    // again after it.
    Flush();
    if (ftruncate(m_fd.Get(), static_cast<off_t>(position)) != 0)
        FailSingleFile("writing", m_path);
    m_flushed = position;
    // Lowered with the file's end, or data rewritten below the old mark would get no request until
    // it had passed that mark.
    m_behind = std::min(m_behind, position);
}

void ZipSingleFileSink::Close() {
    Flush();
    // A finished volume is on the disk before anyone moves it into place or tells the user so. A
    // failure met behind is reported there only.
    if (m_flushBehind) {
        const Status behind = m_flushBehind->Finish();
        // Dropped before the result is examined, so it is gone whether this throws or goes on to
        // close the descriptor.
        m_flushBehind.reset();
        if (!behind)
            throw CZipException(CZipException::fileError, behind.GetError());
    }
    if (const Status flushed = FlushDescriptor(m_fd, m_path); !flushed)
        throw CZipException(CZipException::fileError, flushed.GetError());
    // Closing can still report a write error, so its result counts as well.
    if (!m_fd.Close())
        FailSingleFile("writing", m_path);
}

// Writes out what is buffered but does not wait for the disk. A failed write is returned to the
// caller, and the descriptor is released either way.
Error ZipSingleFileSink::Abandon() noexcept {
    Error failure;
    if (m_fd) {
        try {
            Flush();
        } catch (const CZipException& e) {
            failure = ArchiveError(e, "writing", m_path);
        }
        m_flushBehind.reset();
        m_fd.Reset();
    }
    m_buffer.clear();
    return failure;
}

ZipFileStamp ZipFileStamp::Of(const struct stat& info) {
    return {.device = info.st_dev, .inode = info.st_ino, .version = FileVersion::Of(info)};
}

// Without withDevice the device number is ignored, and the inode and version alone decide.
bool ZipFileStamp::Same(const ZipFileStamp& now, bool withDevice) const {
    return (!withDevice || device == now.device) && inode == now.inode && version == now.version;
}

ZipSingleFileSource::ZipSingleFileSource(const std::string& path) : m_path(path) {
    m_fd.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));  // a FIFO is refused, not waited for
    struct stat st {};
    if (!m_fd || fstat(m_fd.Get(), &st) != 0)
        FailSingleFile("opening", path);
    if (!S_ISREG(st.st_mode))
        throw CZipException(CZipException::badZipFile, path + ": no es un archivo normal");
    m_opened = ZipFileStamp::Of(st);
}

ZipSingleFileSource::~ZipSingleFileSource() = default;

// Asks the open descriptor, not the path, so another file put at that path later is not looked at.
bool ZipSingleFileSource::ChangedSince(const ZipFileStamp& then, bool withDevice) const {
    struct stat st {};
    if (fstat(m_fd.Get(), &st) != 0)
        return false;
    return !then.Same(ZipFileStamp::Of(st), withDevice);
}

void ZipSingleFileSource::WillRead(uint64_t offset, uint64_t size) {
    // The range is cut at the end of the file, and the result is ignored because this is advice:
    // reads work without it.
    if (offset < Size())
        (void)posix_fadvise(m_fd.Get(), static_cast<off_t>(offset), static_cast<off_t>(std::min(size, Size() - offset)),
                            POSIX_FADV_WILLNEED);
}

void ZipSingleFileSource::ReadAt(uint64_t offset, uint8_t* data, size_t size) {
    // Compared by subtraction, as offset + size could overflow on values from a damaged archive.
    // With a size of 100, reading 20 bytes at 90 fails because 20 > 10.
    if (offset > Size() || size > Size() - offset)
        throw CZipException(CZipException::badZipFile, m_path + ": un registro está más allá del final del archivo");
    ArchiveReadHook().Run(m_path);
    while (size > 0) {
        const ssize_t n = pread(m_fd.Get(), data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            FailSingleFile("reading", m_path);
        // The range was within Size(), so an end of file here means that the file has shrunk;
        // without this test the loop would never finish.
        if (n == 0)
            throw CZipException(CZipException::badZipFile, m_path + ": el archivo es más corto de lo que era");
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

}  // namespace platform::zip
