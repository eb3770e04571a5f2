/*
 * Walks archive bytes that may run across several volumes. A cursor holds a volume and an offset,
 * makes its volume current in the source before using it, and steps on when that volume is used
 * up. The range stream hands out the bytes already in memory first and draws the rest through such
 * a cursor. The default source and sink methods refuse whatever needs a second volume.
 */
#include "platform/zip/ZipVolume.h"

#include <algorithm>

#include "platform/core/Thread.h"
#include "platform/zip/CZipException.h"

namespace platform::zip {

void ZipVolumeSink::MoveArchive(const std::string& path) {
    throw CZipException(CZipException::unsupported, "mover un archivo de un solo volumen a " + path);
}

void ZipVolumeSource::SetLastVolume(uint32_t volume) {
    if (volume != 0)
        throw CZipException(CZipException::unsupported, "un archivo en volúmenes");
}

void ZipVolumeSource::SelectVolume(uint32_t volume) {
    if (volume != 0)
        throw CZipException(CZipException::badZipFile, "un registro nombra el volumen " + std::to_string(volume) +
                                                           " de un archivo de un solo volumen");
}

uint64_t ZipVolumeCursor::Available() {
    for (;;) {
        // The source has one current volume and may be shared, so it can stand on another volume
        // than this cursor's; Size and ReadAt answer for the current one.
        if (m_source.VolumeNumber() != m_at.volume)
            m_source.SelectVolume(m_at.volume);
        const uint64_t size = m_source.Size();
        if (m_at.offset < size)
            return size - m_at.offset;
        // With a volume of 100 bytes, offset 100 moves on to offset 0 of the next volume, while
        // 101 is a bad position even when more volumes follow.
        if (m_at.offset > size || m_at.volume >= m_source.LastVolume())
            throw CZipException(CZipException::badZipFile, "un registro está más allá del final del archivo");
        ++m_at.volume;
        m_at.offset = 0;
    }
}

void ZipVolumeCursor::Read(uint8_t* data, size_t size) {
    while (size > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, Available()));
        m_source.ReadAt(m_at.offset, data, n);
        m_at.offset += n;
        data += n;
        size -= n;
    }
}

void ZipVolumeCursor::Skip(uint64_t size) {
    while (size > 0) {
        const uint64_t n = std::min(size, Available());
        m_at.offset += n;
        size -= n;
    }
}

// With length 10 and 4 bytes ahead, the cursor starts 4 bytes further on and 6 remain; bytes ahead
// beyond the length are cut off. The later initializers read m_ahead, so it must stay declared
// first.
ZipRangeInStream::ZipRangeInStream(ZipVolumeSource& source, ZipPosition start, uint64_t length,
                                   std::span<const uint8_t> ahead)
    : m_ahead(ahead.first(static_cast<size_t>(std::min<uint64_t>(ahead.size(), length)))),
      m_cursor(source, {start.volume, start.offset + m_ahead.size()}),
      m_remaining(length - m_ahead.size()) {}

size_t ZipRangeInStream::Read(uint8_t* data, size_t size) {
    Thread::CheckpointCurrent();
    // A call that meets bytes ahead returns no more than those, so a short count does not mean the
    // end; 0 for a nonzero size does.
    if (!m_ahead.empty() && size > 0) {
        const size_t n = std::min(size, m_ahead.size());
        std::copy_n(m_ahead.data(), n, data);
        m_ahead = m_ahead.subspan(n);
        return n;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, m_remaining));
    if (n == 0)
        return 0;
    m_cursor.Read(data, n);
    m_remaining -= n;
    return n;
}

}  // namespace platform::zip
