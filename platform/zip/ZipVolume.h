#pragma once
// The bottom of the stream stack: where the archive's bytes are stored. A writer sees the
// archive as a sequence of volumes (one file, or the parts of a split or spanned archive)
// and records every header's position as a volume number and an offset in that volume.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/zip/ZipStream.h"

namespace platform::zip {

class ZipVolumeSink : public ZipOutStream {
public:
    // Offset of the next byte in the current volume, and that volume's number (0 first).
    virtual uint64_t Position() const = 0;
    virtual uint32_t VolumeNumber() const = 0;
    // Whether bytes already written to the current volume can be rewritten and cut off
    // again (a local header patched once the sizes are known; an entry rolled back).
    virtual bool CanRewrite() const = 0;
    virtual void PatchAt(uint64_t position, const uint8_t* data, size_t size) = 0;
    virtual void TruncateTo(uint64_t position) = 0;
    // Flushes and closes; the archive is complete.
    virtual void Close() = 0;
    // Closes without further writes after a failure; never throws.
    virtual void Abandon() noexcept = 0;
};

class ZipVolumeSource {
public:
    virtual ~ZipVolumeSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly size bytes at offset or throws CZipException (badZipFile past the end).
    virtual void ReadAt(uint64_t offset, uint8_t* data, size_t size) = 0;
};

// Reads a byte range of a volume source as a stream, in buffers.
class ZipRangeInStream : public ZipInStream {
public:
    ZipRangeInStream(ZipVolumeSource& source, uint64_t offset, uint64_t length);
    size_t Read(uint8_t* data, size_t size) override;

private:
    ZipVolumeSource& m_source;
    uint64_t m_offset;
    uint64_t m_remaining;
};

}  // namespace platform::zip
