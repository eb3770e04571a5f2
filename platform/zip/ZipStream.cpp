/*
 * Gathers short reads into full ones and keeps a running CRC-32 and byte count.
 */
#include "platform/zip/ZipStream.h"

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipWholeDeflate.h"

namespace platform::zip {

void ReadExactly(ZipInStream& source, uint8_t* data, size_t size) {
    while (size > 0) {
        // One read may return fewer bytes than asked: 12 wanted can arrive as 5, then 7.
        const size_t n = source.Read(data, size);
        if (n == 0)
            throw CZipException(CZipException::badZipFile, "los datos cifrados terminan antes de tiempo");
        data += n;
        size -= n;
    }
}

void ZipCrcCount::Add(const uint8_t* data, size_t size) {
    m_crc = Crc32(m_crc, data, size);
    m_size += size;
}

}  // namespace platform::zip
