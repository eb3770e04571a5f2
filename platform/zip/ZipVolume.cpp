#include "platform/zip/ZipVolume.h"

#include <algorithm>

#include "platform/core/Thread.h"

namespace platform::zip {

ZipRangeInStream::ZipRangeInStream(ZipVolumeSource& source, uint64_t offset, uint64_t length)
    : m_source(source), m_offset(offset), m_remaining(length) {}

size_t ZipRangeInStream::Read(uint8_t* data, size_t size) {
    Thread::CheckpointCurrent();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, m_remaining));
    if (n == 0)
        return 0;
    m_source.ReadAt(m_offset, data, n);
    m_offset += n;
    m_remaining -= n;
    return n;
}

}  // namespace platform::zip
