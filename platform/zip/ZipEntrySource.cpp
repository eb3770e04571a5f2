/*
 * Supplies the bytes of an entry being added and refuses a file whose bytes, as read, belong to no
 * single version of it. A file's constructor records its type, size, time and owner and sets up a
 * version reader; Read passes that reader's bytes on, and the read that gets none looks at the
 * file for changes. The result is kept for ConfirmWritten, which must come after the pass and
 * reads a grown file once more. Folders and memory blocks skip these checks.
 */
#include "platform/zip/ZipEntrySource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Error.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipTestHooks.h"
#include "platform/zip/ZipWholeDeflate.h"
#include "platform/core/ErrorReasons.h"

namespace platform::zip {

namespace {

// The default argument takes errno at the call, so this must directly follow the failed system
// call.
[[noreturn]] void Fail(const char* action, const std::string& path, int error = errno) {
    throw CZipException(CZipException::fileError, Error(action, path, error));
}

// What was read of the file is no one version of it.
[[noreturn]] void ThrowChanged(const std::string& path) {
    throw CZipException(CZipException::fileChanged, Error("reading", path, ErrorReason::ChangedWhileRead));
}

}  // namespace

ZipFileSource::ZipFileSource(const std::string& path) : m_path(path) {
    // non-blocking, so that a FIFO in place of a file is refused instead of waited for
    m_ownFd.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!m_ownFd)
        Fail("opening", path);
    // Asked of the descriptor, not the path, so type, size and version are those of the file that
    // will be read, even if another takes over its name meanwhile.
    struct stat st {};
    if (fstat(m_ownFd.Get(), &st) != 0)
        Fail("opening", path);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw CZipException(CZipException::fileError, Error("opening", path, ErrorReason::NotRegularFile));
    m_mode = st.st_mode;
    m_size = static_cast<uint64_t>(st.st_size);
    m_modificationTime = st.st_mtime;
    m_owner = {static_cast<uint32_t>(st.st_uid), static_cast<uint32_t>(st.st_gid)};
    m_reader = FileVersionReader(m_ownFd.Get(), m_path, FileVersion::Of(st), {}, false);
}

// A head shorter than the open test asked for, and not shorter than the file's size when tested,
// was the whole file when it was read: that read already found its end.
ZipFileSource::ZipFileSource(const std::string& path, const ExclusiveReadFile& opened)
    : m_path(path),
      m_reader(opened.fd.Get(), m_path, opened.version, opened.Head(),
               opened.headSize < kExclusiveReadHead && opened.headSize >= opened.size),
      m_mode(static_cast<mode_t>(opened.mode)),
      m_size(opened.size),
      m_modificationTime(opened.modificationTime),
      m_owner{opened.uid, opened.gid} {
    if (!S_ISREG(m_mode))
        throw CZipException(CZipException::fileError, Error("opening", path, ErrorReason::NotRegularFile));
}

ZipFileSource::ZipFileSource(const std::string& path, mode_t mode, time_t modificationTime, ZipUnixOwner owner)
    : m_path(path), m_mode(mode), m_modificationTime(modificationTime), m_owner(owner) {
    // S_ISDIR looks at the type bits, so mode must carry them: a bare 0755 is refused.
    if (!S_ISDIR(m_mode))
        throw CZipException(CZipException::fileError, Error("opening", path, ErrorReason::NotFolder));
}

ZipFileSource::~ZipFileSource() = default;

bool ZipFileSource::IsFolder() const { return S_ISDIR(m_mode); }

size_t ZipFileSource::Read(uint8_t* data, size_t size) {
    if (IsFolder())
        return 0;
    const Result<size_t> n = m_reader.Read(data, size);
    if (!n)
        throw CZipException(CZipException::fileError, n.GetError());
    // The look comes before the 0 is returned, so a refused file throws inside the writer's read
    // loop and its entry is not completed.
    if (*n == 0)
        EndOfVersion();
    return *n;
}

void ZipFileSource::EndOfVersion() {
    FileReadHook().Run(m_path);
    const Result<FileVersionRead> read = m_reader.End();
    if (!read)
        throw CZipException(CZipException::fileError, read.GetError());
    // Kept before the throw, so that LastRead tells of a refused pass too.
    m_lastRead = *read;
    if (!m_lastRead.IsOneVersion() && !m_takeChangedAsRead)
        ThrowChanged(m_path);
}

void ZipFileSource::Rewind() { m_reader.Rewind(); }

void ZipFileSource::ConfirmWritten(uint32_t contentCrc) {
    if (IsFolder() || m_lastRead.change != ReadChange::Grown)
        return;
    uint32_t crc = 0;
    uint64_t bytes = 0;
    const Status read = m_reader.ReadAgain([&](const uint8_t* data, size_t size) {
        crc = Crc32(crc, data, size);
        bytes += size;
    });
    if (!read)
        throw CZipException(CZipException::fileError, read.GetError());
    if (bytes == m_lastRead.bytesRead && crc == contentCrc)
        return;
    // Corrected even when the data are taken as read, so that LastRead no longer reports mere
    // growth.
    m_lastRead.change = ReadChange::Rewritten;
    if (!m_takeChangedAsRead)
        ThrowChanged(m_path);
}

size_t ZipMemorySource::Read(uint8_t* data, size_t size) {
    // m_position never passes the end, so the subtraction cannot wrap: 10 bytes read 4 at a time
    // give 4, 4, 2, then 0.
    const size_t n = std::min(size, m_data.size() - m_position);
    std::memcpy(data, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

}  // namespace platform::zip
